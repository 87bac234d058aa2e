/// @file
/// The application's named string variables, set from the console; the
/// service "GlobalRegistry".
#pragma once

#include "framework/IService.h"

#include <map>
#include <string>

/// The application's named string variables, set from the console with name=value and read by the program, registered
/// as the service "GlobalRegistry". The application owns it (Variables()).
class VariableRegistry : public IService {
public:
    using VariableMap = std::map<std::string, std::string>;

    /// Creates or overwrites the variable.
    void Set(const std::string& name, const std::string& value) { m_variables[name] = value; }
    /// The value, or null when the variable does not exist.
    const std::string* Get(const std::string& name) const
    {
        auto it = m_variables.find(name);
        return it == m_variables.end() ? nullptr : &it->second;
    }
    /// Every variable in name order.
    const VariableMap& Variables() const { return m_variables; }

private:
    VariableMap m_variables;
};
