/// @file
/// The console's lines and command words. The application shows the
/// lines, feeds typed lines to its own command handling and may hand them to
/// Execute, which splits them with the console's tokenizer and passes the
/// tokens to Interpret; a derived console gives the words their meaning.
#pragma once

#include "imaging/Token.h"
#include "imaging/Tokenizer.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// The command words in the order they are registered.
enum ConsoleWord {
    kConsoleSet,
    kConsoleInc,
    kConsoleDec,
    kConsoleErase,
    kConsoleToggle,
    kConsoleQuit,
    kConsoleHelp,
    kConsoleSound,
    kConsolePlay,
    kConsoleStop,
    kConsoleLoop,
    kConsoleInfo,
    kConsoleWordCount
};

/// The console's lines and command words: the application shows the lines and hands typed lines to Execute, which
/// splits them with the tokenizer and passes the tokens to Interpret. The application owns its console; a derived
/// console gives the words their meaning.
class Console {
public:
    /// Lines kept: a print that makes 50 drops the oldest.
    static constexpr size_t kMaxLines = 49;
    /// Longest printed line; longer text is cut.
    static constexpr size_t kMaxLineLength = 2999;

    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    virtual ~Console();

    /// Tokenizes line with the command words and hands the tokens to
    /// Interpret. A null line does nothing.
    virtual void Execute(const char* line);
    /// Receives the tokens of an executed line; does nothing here.
    virtual void Interpret(std::vector<Token>& tokens, const std::string& line);

    /// Appends text as the newest line, cut at kMaxLineLength characters.
    void Print(const std::string& text);
    /// Oldest first.
    const std::deque<std::string>& Lines() const { return m_lines; }

    /// The token kind the tokenizer gave a command word.
    int32_t WordKind(ConsoleWord word) const { return m_wordKinds[word]; }
    Tokenizer& Words() { return m_words; }

private:
    std::deque<std::string> m_lines;
    Tokenizer m_words;
    int32_t m_wordKinds[kConsoleWordCount] = {};
};
