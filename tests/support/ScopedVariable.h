// Sets or clears an environment variable for the life of the object and puts
// the old value back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (a null value removes) a variable of the process's environment.
inline void SetTestVariable(const char* name, const char* value)
{
#ifdef _WIN32
    // An empty value removes the variable on Windows.
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        SetTestVariable(name, value);
    }
    ~ScopedVariable()
    {
        SetTestVariable(m_name, m_old ? m_old->c_str() : nullptr);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
