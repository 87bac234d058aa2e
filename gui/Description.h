/// @file
/// A described component: an ordered list of named text properties, from which
/// a component can be rebuilt and into which it writes its settings.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A described component: an ordered list of named text properties from which a component can be rebuilt and into which
/// it writes its settings. A plain value owned by its user.
class Description {
public:
    /// Value of the first pair with this exact key; empty when there is none.
    std::string Get(const std::string& key) const;
    /// Replaces the first pair with this key, or appends a new pair.
    void Set(const std::string& key, const std::string& value);

    const std::vector<std::pair<std::string, std::string>>& Pairs() const { return m_pairs; }

    std::string name;
    std::string text;
    std::vector<std::unique_ptr<Description>> children;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

/// Decimal number as properties are read: leading white space, an optional
/// sign, digits up to the first other character; no digits read as 0.
/// Values beyond the 32-bit range saturate.
int ParsePropertyNumber(const std::string& text);
