/*
 * Splits text in one pass from left to right; each branch moves the position past what it
 * consumed. The order of the branches matters: comments are tested before the symbol table,
 * because / and * are operators there. The constructor fills that table with the operators, and
 * words must be added before Tokenize is called to get their own kind. Line breaks and comments
 * come out as tokens, which the caller can filter out of the result afterwards.
 */
#include "imaging/Tokenizer.h"

#include "framework/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Takes an unsigned char because a signed one would make 0xE4 and the other umlaut bytes negative,
// and they would not match.
bool IsWordCharacter(unsigned char c)
{
    if (c == '_' || IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // ä ö ü Ä Ö Ü ß in the single-byte code page.
    return c == 0xE4 || c == 0xF6 || c == 0xFC || c == 0xC4 || c == 0xD6 || c == 0xDC || c == 0xDF;
}

// Decimal digits as a 32-bit value; overlong numbers wrap.
int32_t DigitsValue(const std::string& digits)
{
    // Expects nothing but digits, which the caller ensures by using it only for numbers without a
    // point. "4294967297" wraps to 1.
    uint32_t value = 0;
    for (char c : digits)
        value = value * 10 + static_cast<uint32_t>(c - '0');
    return static_cast<int32_t>(value);
}

void RemoveKind(std::vector<Token>& tokens, int32_t kind)
{
    // remove_if moves the kept tokens forward in their order, and erase then cuts off the tail.
    tokens.erase(std::remove_if(tokens.begin(), tokens.end(), [kind](const Token& t) { return t.kind == kind; }),
                 tokens.end());
}

} // namespace

Tokenizer::Tokenizer()
{
    // A virtual call from a constructor runs this class's version, even when a derived class
    // overrides it.
    InitOperators();
}

Tokenizer::~Tokenizer()
{
    m_symbols.clear();
    m_symbolCount = 0;
}

void Tokenizer::InitOperators()
{
    // Without this test a second call would raise the use count of the operators.
    if (!m_symbols.empty())
        return;
    static const char* const kOperators[] = {"(", ")", "[", "]", "{", "}", ":", ".", "+", "-",
                                             ";", ",", "*", "/", "|", "#", "=", "<", ">", "!"};
    // The order of the table fixes the kinds: "(" gets 8, ")" 9 and "!" 27, the last one before
    // TokenFirstRegistered. A new operator has to keep the enumeration in step.
    int32_t kind = TokenFirstOperator;
    for (const char* op : kOperators)
        AddSymbol(op, kind++);
}

int32_t Tokenizer::AddSymbol(const std::string& text)
{
    auto found = m_symbols.find(text);
    if (found != m_symbols.end()) {
        ++found->second.useCount;
        return found->second.kind;
    }
    // The highest kind is searched for, not counted, because kinds given explicitly may leave
    // gaps. With only the 20 operators present, the first new word gets 28.
    int32_t highest = 0;
    for (const auto& entry : m_symbols)
        highest = std::max(highest, entry.second.kind);
    return AddSymbol(text, highest + 1);
}

int32_t Tokenizer::AddSymbol(const std::string& text, int32_t kind)
{
    // For a known text the requested kind is ignored, so callers should go by the returned one.
    auto found = m_symbols.find(text);
    if (found != m_symbols.end()) {
        ++found->second.useCount;
        return found->second.kind;
    }
    m_symbols[text] = Symbol{kind, 1};
    ++m_symbolCount;
    return kind;
}

void Tokenizer::RemoveNewlines(std::vector<Token>& tokens)
{
    RemoveKind(tokens, TokenNewline);
}

void Tokenizer::RemoveComments(std::vector<Token>& tokens)
{
    RemoveKind(tokens, TokenComment);
}

std::vector<Token> Tokenizer::Tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    const size_t n = text.size();
    size_t p = 0;
    // Reads past the end give 0, so the branches can look one character ahead without a bounds
    // check.
    auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(text[i]) : 0; };

    while (p < n) {
        unsigned char c = at(p);
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }

        if (c == '"') {
            Token token(TokenString, "");
            ++p;
            // If the text ends before the closing quote, the constant still becomes a TokenString
            // with what was read so far.
            while (p < n) {
                unsigned char s = at(p);
                if (s == '"') {
                    ++p;
                    break;
                }
                if (s == 13 || s == 10) {
                    Log("Tokenizer: Fehler! Zeilenumbruch innerhalb einer Konstanten!");
                    Log("\"%s\"...", token.text.c_str());
                    // The text read so far is kept, but the kind tells the caller that this is no
                    // complete constant.
                    token.kind = TokenOther;
                    // A CR goes with the constant, so its LF still makes a line break.
                    ++p;
                    break;
                }
                // With escapes off a backslash is an ordinary character, so a quote after it ends
                // the constant.
                if (s == '\\' && m_escapes) {
                    // A backslash at the very end of the text has nothing to escape and is
                    // dropped.
                    if (p + 1 >= n) {
                        ++p;
                        break;
                    }
                    unsigned char e = at(p + 1);
                    switch (e) {
                    case 'n':
                        token.text.push_back('\n');
                        break;
                    case 'r':
                        token.text.push_back('\r');
                        break;
                    case 't':
                        token.text.push_back('\t');
                        break;
                    // Covers the escaped quote and backslash, which stand for themselves, as does
                    // any other character.
                    default:
                        token.text.push_back(static_cast<char>(e));
                        break;
                    }
                    // Steps over both characters, so that an escaped quote is not taken for the
                    // closing one.
                    p += 2;
                    continue;
                }
                token.text.push_back(static_cast<char>(s));
                ++p;
            }
            tokens.push_back(std::move(token));
            continue;
        }

        if (c == '/' && at(p + 1) == '/') {
            // Stops in front of the line break, which then becomes a token of its own.
            size_t end = p + 2;
            while (end < n && at(end) != 13 && at(end) != 10)
                ++end;
            tokens.emplace_back(TokenComment, text.substr(p, end - p));
            p = end;
            continue;
        }

        if (c == '/' && at(p + 1) == '*') {
            size_t close = text.find("*/", p + 2);
            if (close == std::string::npos) {
                tokens.emplace_back(TokenComment, text.substr(p) + "*/");
                p = n;
            } else {
                tokens.emplace_back(TokenComment, text.substr(p, close + 2 - p));
                p = close + 2;
            }
            continue;
        }

        if (c == 13 || c == 10) {
            // CR LF counts as one break, while a lone CR or LF is one each; the token text is "\n"
            // in all cases.
            p += (c == 13 && at(p + 1) == 10) ? 2 : 1;
            tokens.emplace_back(TokenNewline, "\n");
            continue;
        }

        if (IsDigit(c)) {
            size_t end = p;
            bool point = false;
            // Takes the whole run of digits and points, so "1.2.3" is one real token. A sign is
            // not part of it: "-5" gives the operator and then the integer 5.
            while (end < n && (IsDigit(at(end)) || at(end) == '.')) {
                point = point || at(end) == '.';
                ++end;
            }
            Token token(point ? TokenReal : TokenInteger, text.substr(p, end - p));
            if (point)
                token.realValue = strtod(token.text.c_str(), nullptr);
            else
                token.intValue = DigitsValue(token.text);
            tokens.push_back(std::move(token));
            p = end;
            continue;
        }

        if (IsWordCharacter(c)) {
            size_t end = p;
            while (end < n && IsWordCharacter(at(end)))
                ++end;
            std::string word = text.substr(p, end - p);
            // The complete word is looked up, so a registered "for" does not match the start of
            // "format".
            auto found = m_symbols.find(word);
            int32_t kind = found != m_symbols.end() ? found->second.kind : TokenIdentifier;
            tokens.emplace_back(kind, std::move(word));
            p = end;
            continue;
        }

        bool matched = false;
        for (const auto& entry : m_symbols) {
            const std::string& symbol = entry.first;
            // An empty symbol would match everywhere without moving p, and the outer loop would
            // never end.
            if (!symbol.empty() && text.compare(p, symbol.size(), symbol) == 0) {
                tokens.emplace_back(entry.second.kind, symbol);
                p += symbol.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            // An unknown character becomes a token of its own, which guarantees progress.
            tokens.emplace_back(TokenOther, std::string(1, static_cast<char>(c)));
            ++p;
        }
    }
    return tokens;
}
