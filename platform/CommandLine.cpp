#include "platform/CommandLine.h"
#include "platform/Win32Window.h"

#include <cstdio>

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i > 0)
            line += ' ';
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

LPSTR GetCommandLineA()
{
    static std::string line;
    static bool read = false;
    if (!read) {
        read = true;
        std::vector<std::string> arguments;
        if (FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
            std::string current;
            int c;
            while ((c = std::fgetc(file)) != EOF) {
                if (c == 0) {
                    arguments.push_back(current);
                    current.clear();
                } else {
                    current += static_cast<char>(c);
                }
            }
            if (!current.empty())
                arguments.push_back(current);
            std::fclose(file);
        }
        line = JoinCommandLine(arguments);
    }
    return line.data();
}
