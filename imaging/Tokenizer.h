/// @file
/// Splits text into tokens: identifiers, numbers, string constants, comments,
/// line breaks, operators and words registered by the client. Text is
/// single-byte; letters outside ASCII compare as bytes.
#pragma once

#include "imaging/TextToInt64.h"
#include "imaging/Token.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// Splits text into tokens: identifiers, numbers, strings, comments, line breaks, operators and words registered by the
/// client. It owns its table of registered words; the tokens it returns are the caller's.
class Tokenizer {
public:
    struct Symbol {
        int32_t kind = 0;
        int32_t useCount = 0;
    };

    Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    virtual ~Tokenizer();
    /// A known text keeps its kind (its use count goes up); a new one gets
    /// the highest kind in the table + 1.
    virtual int32_t AddSymbol(const std::string& text);
    virtual std::vector<Token> Tokenize(const std::string& text);
    virtual void RemoveNewlines(std::vector<Token>& tokens);
    virtual void RemoveComments(std::vector<Token>& tokens);
    /// As AddSymbol, but a new text gets the given kind.
    virtual int32_t AddSymbol(const std::string& text, int32_t kind);
    /// Registers the operators, only into an empty table.
    virtual void InitOperators();

    /// When set (the default), backslash escapes in string constants resolve.
    void SetEscapes(bool on) { m_escapes = on; }
    bool Escapes() const { return m_escapes; }
    const std::map<std::string, Symbol>& Symbols() const { return m_symbols; }

private:
    std::map<std::string, Symbol> m_symbols;
    int32_t m_symbolCount = 0;
    bool m_escapes = true;
};
