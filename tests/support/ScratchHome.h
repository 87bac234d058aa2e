// A home folder of the test's own: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME
// point into a fresh folder for the object's lifetime, so that what the
// game keeps for its user (best results, settings) never reaches the real
// home. The old values come back and the folder is removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

class ScratchHome {
public:
    ScratchHome()
    {
        char pattern[] = "/tmp/quorrel-home-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            m_path = made;
        Point("HOME", m_path, m_home);
        Point("XDG_DATA_HOME", m_path + "/data", m_data);
        Point("XDG_CONFIG_HOME", m_path + "/config", m_config);
    }
    ~ScratchHome()
    {
        Restore("HOME", m_home);
        Restore("XDG_DATA_HOME", m_data);
        Restore("XDG_CONFIG_HOME", m_config);
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& Path() const { return m_path; }
    std::string DataFolder() const { return m_path + "/data/quorrel"; }
    std::string ConfigFolder() const { return m_path + "/config/quorrel"; }

private:
    static void Point(const char* name, const std::string& value, std::optional<std::string>& old)
    {
        if (const char* was = std::getenv(name))
            old = was;
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& old)
    {
        if (old)
            setenv(name, old->c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_path;
    std::optional<std::string> m_home, m_data, m_config;
};
