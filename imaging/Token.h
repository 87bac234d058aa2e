/// @file
/// One token of the tokenizer.
#pragma once

#include <cstdint>
#include <string>

enum TokenKind : int32_t {
    TokenIdentifier = 1,
    TokenInteger = 2,
    TokenReal = 3,
    TokenString = 4,
    TokenOther = 5,
    TokenNewline = 6,
    TokenComment = 7,
    /// Operators take the kinds 8 to 27 in the order of the operator table;
    /// words registered by clients start after them.
    TokenFirstOperator = 8,
    TokenFirstRegistered = 28,
};

/// One token of the tokenizer: its kind and its text. A plain value.
class Token {
public:
    Token() = default;
    Token(int32_t tokenKind, std::string tokenText) : kind(tokenKind), text(std::move(tokenText)) {}
    virtual ~Token() = default;
    Token(const Token&) = default;
    Token& operator=(const Token&) = default;
    Token(Token&&) = default;
    Token& operator=(Token&&) = default;

    int32_t kind = 0;
    std::string text;
    /// Meaningful for TokenInteger only.
    int32_t intValue = 0;
    /// Meaningful for TokenReal only.
    double realValue = 0.0;
};
