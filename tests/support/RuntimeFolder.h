// A private folder of windows (XDG_RUNTIME_DIR) for a test suite, so that
// viewers and tests of other runs neither see nor disturb the windows it
// announces to other processes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class RuntimeFolder {
public:
    // Makes /tmp/varnek-<name>-XXXXXX and points XDG_RUNTIME_DIR at it.
    void Make(const char* name)
    {
        std::string pattern = std::string("/tmp/varnek-") + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp " << pattern;
            return;
        }
        m_path = pattern;
        setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    // Removes the folder with everything in it and unsets XDG_RUNTIME_DIR.
    void Remove()
    {
        if (m_path.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        if (error)
            ADD_FAILURE() << "removing " << m_path << ": " << error.message();
        unsetenv("XDG_RUNTIME_DIR");
        m_path.clear();
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
