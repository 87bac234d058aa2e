/*
 * Fills numbered placeholders in a template with the arguments collected by Add. Str copies plain
 * text, turns %% into one percent sign and hands what lies between two single percent signs to
 * Expand. There an optional pad character is followed by index:width:precision, with x for
 * hexadecimal; indexes start at 1. With 42 as first argument, %01:5% gives 00042.
 */
#include "game/TextFormat.h"

#include <cmath>
#include <cstdio>

TextFormat& TextFormat::Add(int64_t value)
{
    // Integers are kept as text with kind 0, so a precision has no effect on them; only doubles
    // get kind 1.
    m_args.push_back({std::to_string(value), static_cast<double>(value), 0});
    return *this;
}

TextFormat& TextFormat::Add(double value)
{
    m_args.push_back({std::string(), value, 1});
    return *this;
}

TextFormat& TextFormat::Add(const std::string& text)
{
    m_args.push_back({text, 0, 0});
    return *this;
}

std::string TextFormat::Str() const
{
    std::string out;
    size_t i = 0;
    while (i < m_template.size()) {
        char c = m_template[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < m_template.size() && m_template[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        size_t close = m_template.find('%', i + 1);
        if (close == std::string::npos) {
            // An unclosed placeholder is kept as plain text.
            out.append(m_template, i, std::string::npos);
            break;
        }
        out += Expand(m_template.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return out;
}

std::string TextFormat::Expand(const std::string& placeholder) const
{
    char pad = ' ';
    bool hex = false;
    long long fields[3] = {0, 0, -1};
    int field = 0;
    bool negative = false;
    bool haveDigits = false;
    long long value = 0;

    // A field without digits keeps its default, so "1::2" leaves the width at 0 and sets the
    // precision to 2. The index is stored even when empty, as 0, which is refused below.
    auto endField = [&]() {
        if (field < 3 && (haveDigits || field == 0))
            fields[field] = negative ? -value : value;
        ++field;
        value = 0;
        negative = false;
        haveDigits = false;
    };

    for (size_t k = 0; k < placeholder.size(); ++k) {
        char c = placeholder[k];
        if (k == 0 && c == '0') {
            pad = '0';
        } else if (c >= '0' && c <= '9') {
            // Further digits are dropped once the value reaches 1000000000, so a long run of them
            // cannot overflow.
            if (value < 1000000000)
                value = value * 10 + (c - '0');
            haveDigits = true;
        } else if (c == ':') {
            endField();
        } else if (c == '-') {
            negative = true;
        } else if (c == 'x') {
            hex = true;
        } else if (k == 0) {
            pad = c;
        }
    }
    // The last field has no ':' after it and is stored here.
    endField();

    long long index = fields[0];
    // An index without an argument gives empty text, with no padding either.
    if (index < 1 || index > static_cast<long long>(m_args.size()))
        return std::string();
    const Argument& arg = m_args[static_cast<size_t>(index - 1)];
    long long width = fields[1];
    long long precision = fields[2];

    std::string text;
    if (arg.kind == 1) {
        double whole = std::trunc(arg.number);
        char buffer[64];
        if (hex)
            snprintf(buffer, sizeof buffer, "%s%llx", whole < 0 ? "-" : "",
                     static_cast<unsigned long long>(std::fabs(whole)));
        else
            snprintf(buffer, sizeof buffer, "%.0f", whole);
        text = buffer;
        // Truncating drops the sign of small negatives. With -0.5 and precision 1, "-0" becomes
        // "0", the next test puts the minus back, and the digit makes "-0.5"; a true negative zero
        // stays "0".
        if (text == "-0")
            text = "0";
        if (arg.number < 0 && text[0] != '-')
            text = "-" + text;
        if (precision > 0) {
            if (precision > 15)
                precision = 15;
            // Digits are cut off, not rounded: 2.999 with precision 2 gives 2.99.
            double fraction = std::fabs(arg.number - whole);
            text += '.';
            for (long long d = 0; d < precision; ++d) {
                fraction *= 10;
                int digit = static_cast<int>(fraction);
                // Multiplying by 10 can round a fraction just below 1 up to 10, which would not be
                // a digit.
                if (digit > 9)
                    digit = 9;
                text += static_cast<char>('0' + digit);
                fraction -= digit;
            }
        }
    } else {
        text = arg.text;
        // Applies to integers and to strings that read wholly as decimal numbers, so "255" becomes
        // "ff"; other text stays unchanged.
        if (hex && !text.empty()) {
            char* end = nullptr;
            long long n = strtoll(text.c_str(), &end, 10);
            if (end && *end == '\0') {
                char buffer[32];
                snprintf(buffer, sizeof buffer, "%s%llx", n < 0 ? "-" : "",
                         static_cast<unsigned long long>(n < 0 ? -n : n));
                text = buffer;
            }
        }
    }

    long long absWidth = width < 0 ? -width : width;
    if (absWidth > 4096)
        absWidth = 4096;
    if (static_cast<long long>(text.size()) < absWidth) {
        std::string fill(static_cast<size_t>(absWidth) - text.size(), pad);
        // A negative width puts the fill behind the text, a positive one in front. Text longer
        // than the width is never cut.
        text = width < 0 ? text + fill : fill + text;
    }
    return text;
}
