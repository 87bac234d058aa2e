/*
 * Stores properties as pairs searched from the front, so keys keep the order in which they were
 * first set, and turns property text into numbers without ever reporting an error.
 */
#include "gui/Description.h"

#include <climits>

std::string Description::Get(const std::string& key) const
{
    for (const auto& pair : m_pairs)
        if (pair.first == key)
            return pair.second;
    return std::string();
}

void Description::Set(const std::string& key, const std::string& value)
{
    for (auto& pair : m_pairs) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    m_pairs.emplace_back(key, value);
}

int ParsePropertyNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Growth stops once the value exceeds 2147483648, so a long run of digits cannot overflow
        // 64 bits, while -2147483648 is still read exactly.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
