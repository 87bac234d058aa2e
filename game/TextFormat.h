// Template text with numbered placeholders: "COINS: %1%" takes the first
// argument. Inside a placeholder, fields separated by ':' give the argument
// number, a width and a precision; a leading pad character ("0" or any
// character but '-', ':', 'x') fills up to the width, '-' makes a field
// negative (a negative width aligns left), 'x' asks for hexadecimal.
// "%%" yields one percent sign.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TextFormat {
public:
    struct Argument {
        std::string text;
        double number = 0;
        int kind = 0; // 1 = number, otherwise text
    };

    template <typename... Args>
    explicit TextFormat(std::string templateText, const Args&... args) : m_template(std::move(templateText))
    {
        (Add(args), ...);
    }

    // Integers are stored as their decimal text.
    TextFormat& Add(int64_t value);
    TextFormat& Add(int value) { return Add(static_cast<int64_t>(value)); }
    TextFormat& Add(unsigned value) { return Add(static_cast<int64_t>(value)); }
    TextFormat& Add(double value);
    TextFormat& Add(const std::string& text);
    TextFormat& Add(const char* text) { return Add(std::string(text ? text : "")); }

    std::string Str() const;

private:
    std::string Expand(const std::string& placeholder) const;

    std::string m_template;
    std::vector<Argument> m_args;
};
