/*
 * Registers the command words with the tokenizer, turns each executed line into tokens for
 * Interpret, and keeps a bounded history of printed lines.
 */
#include "framework/Console.h"

namespace {

// The order must match ConsoleWord, whose values index m_wordKinds: "quit" at 5 is kConsoleQuit.
const char* const kWords[kConsoleWordCount] = {"set",  "inc",   "dec",  "erase", "toggle", "quit",
                                               "help", "sound", "play", "stop",  "loop",   "info"};

} // namespace

Console::Console()
{
    for (int i = 0; i < kConsoleWordCount; ++i)
        m_wordKinds[i] = m_words.AddSymbol(kWords[i]);
}

Console::~Console() = default;

void Console::Execute(const char* line)
{
    if (line == nullptr)
        return;
    std::string text(line);
    std::vector<Token> tokens = m_words.Tokenize(text);
    Interpret(tokens, text);
}

void Console::Interpret(std::vector<Token>& tokens, const std::string& line) {}

void Console::Print(const std::string& text)
{
    // A text of 3000 characters keeps its first 2999.
    m_lines.push_back(text.size() > kMaxLineLength ? text.substr(0, kMaxLineLength) : text);
    while (m_lines.size() > kMaxLines)
        m_lines.pop_front();
}
