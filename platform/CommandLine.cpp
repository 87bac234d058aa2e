/*
 * Joins arguments into one command line, quoting and escaping by the usual Windows rules so that
 * they can be split again.
 */
#include "platform/CommandLine.h"

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i > 0)
            line += ' ';
        // An empty argument must be quoted too, or it would vanish between the spaces.
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count as escapes only in front of a quote. There they are doubled and
            // one more escapes the quote, so one backslash becomes three; before other characters
            // they stay as they are.
            if (c == '"')
                line.append(backslashes * 2 + 1, '\\');
            else
                line.append(backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // Doubled so that they do not escape the closing quote.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}
