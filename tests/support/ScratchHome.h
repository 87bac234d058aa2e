// A home folder of the test's own: the variables the game's user folders
// come from (HOME, XDG_DATA_HOME and XDG_CONFIG_HOME on Linux; APPDATA and
// USERPROFILE on Windows) point into a fresh folder for the object's
// lifetime, so that what the game keeps for its user (best results,
// settings) never reaches the real home. The old values come back and the
// folder is removed at the end.
#pragma once

#include "support/ScopedVariable.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

class ScratchHome {
public:
    ScratchHome()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("quorrel-home-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, error))
                m_path = candidate.string();
        }
#ifdef _WIN32
        Point("USERPROFILE", m_path, m_home);
        Point("APPDATA", m_path + "\\appdata", m_data);
#else
        Point("HOME", m_path, m_home);
        Point("XDG_DATA_HOME", m_path + "/data", m_data);
        Point("XDG_CONFIG_HOME", m_path + "/config", m_config);
#endif
    }
    ~ScratchHome()
    {
#ifdef _WIN32
        Restore("USERPROFILE", m_home);
        Restore("APPDATA", m_data);
#else
        Restore("HOME", m_home);
        Restore("XDG_DATA_HOME", m_data);
        Restore("XDG_CONFIG_HOME", m_config);
#endif
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::string& Path() const { return m_path; }
#ifdef _WIN32
    // Windows keeps both in the program's folder under %APPDATA%.
    std::string DataFolder() const { return m_path + "\\appdata\\Quorrel"; }
    std::string ConfigFolder() const { return m_path + "\\appdata\\Quorrel"; }
#else
    std::string DataFolder() const { return m_path + "/data/quorrel"; }
    std::string ConfigFolder() const { return m_path + "/config/quorrel"; }
#endif

private:
    static void Point(const char* name, const std::string& value, std::optional<std::string>& old)
    {
        if (const char* was = std::getenv(name))
            old = was;
        SetTestVariable(name, value.c_str());
    }
    static void Restore(const char* name, const std::optional<std::string>& old)
    {
        SetTestVariable(name, old ? old->c_str() : nullptr);
    }

    std::string m_path;
    std::optional<std::string> m_home, m_data, m_config;
};
