/// @file
/// Console variables read and written as int, float, bool or string, with a
/// default and, for numbers, a range. Header-only and optional: the variable
/// stays the string the console sets (VariableRegistry); only the reading
/// turns it into a value.
#pragma once

#include "framework/VariableRegistry.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace varnek {

/// A console variable of type T (int, float, bool or std::string) in a registry, usually the application's
/// Variables(). Creating it gives the variable its default text unless the variable exists already (a setting read
/// before, a console line); the console may set it to any text later. Get reads the text each time: a text that is no
/// value of T gives the default, a number outside the range the nearest end of it. Booleans read 1, true, on, yes and
/// 0, false, off, no. The registry must outlive the object.
template <class T>
class TypedVariable {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, std::string>,
                  "a console variable is an int, a float, a bool or a std::string");

public:
    /// A variable without a range.
    TypedVariable(VariableRegistry& registry, std::string name, T defaultValue)
        : m_registry(registry), m_name(std::move(name)), m_default(std::move(defaultValue)), m_minimum(m_default),
          m_maximum(m_default), m_ranged(false)
    {
        if (m_registry.Get(m_name) == nullptr)
            m_registry.Set(m_name, Format(m_default));
    }
    /// A number from minimum to maximum (either order).
    TypedVariable(VariableRegistry& registry, std::string name, T defaultValue, T minimum, T maximum)
        : m_registry(registry), m_name(std::move(name)), m_default(defaultValue), m_minimum(std::min(minimum, maximum)),
          m_maximum(std::max(minimum, maximum)), m_ranged(true)
    {
        static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "only numbers have a range");
        if (m_registry.Get(m_name) == nullptr)
            m_registry.Set(m_name, Format(m_default));
    }

    /// The variable's name.
    const std::string& Name() const { return m_name; }
    /// The value the text stands for: the default when the text is missing or no value, clamped to the range.
    T Get() const
    {
        const std::string* text = m_registry.Get(m_name);
        T value = m_default;
        if (text == nullptr || !Parse(*text, value))
            return m_default;
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
            if (m_ranged)
                value = std::clamp(value, m_minimum, m_maximum);
        }
        return value;
    }
    /// Writes the value as the variable's text (clamped to the range first).
    void Set(T value)
    {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
            if (m_ranged)
                value = std::clamp(value, m_minimum, m_maximum);
        }
        m_registry.Set(m_name, Format(value));
    }
    /// Get.
    operator T() const { return Get(); }

    /// The text of a value, as Set writes it.
    static std::string Format(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return value;
        } else if constexpr (std::is_same_v<T, bool>) {
            return value ? "1" : "0";
        } else {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            return std::string(buffer, result.ptr);
        }
    }
    /// Reads text as a value into out; false (out unchanged) when it is none. Blanks around it are allowed.
    static bool Parse(std::string_view text, T& out)
    {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            if constexpr (std::is_same_v<T, std::string>)
                out = std::string(text);
            return std::is_same_v<T, std::string>;
        }
        if constexpr (std::is_same_v<T, std::string>) {
            out = std::string(text);
            return true;
        } else {
            text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
            if constexpr (std::is_same_v<T, bool>) {
                static constexpr std::string_view kTrue[] = {"1", "true", "on", "yes"};
                static constexpr std::string_view kFalse[] = {"0", "false", "off", "no"};
                for (std::string_view word : kTrue)
                    if (SameLetters(text, word))
                        return out = true, true;
                for (std::string_view word : kFalse)
                    if (SameLetters(text, word))
                        return out = false, true;
                return false;
            } else {
                if (text.front() == '+')
                    text.remove_prefix(1);
                T value{};
                const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
                if (result.ec != std::errc() || result.ptr != text.data() + text.size())
                    return false;
                if constexpr (std::is_same_v<T, float>) {
                    if (!(value == value) || value - value != 0.0f) // NaN or infinite
                        return false;
                }
                out = value;
                return true;
            }
        }
    }

private:
    static bool SameLetters(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] | 0x20) != b[i])
                return false;
        return true;
    }

    VariableRegistry& m_registry;
    std::string m_name;
    T m_default;
    T m_minimum;
    T m_maximum;
    bool m_ranged;
};

} // namespace varnek
