// The player's settings: console variables (name=value, as the console
// sets them) kept in <config folder>/settings, one a line. Only the names
// of the table below are read and written; every one is loaded at start and
// the file is written again whenever one of them changes, from the console
// or from the settings screen.
#pragma once

#include <cstddef>
#include <map>
#include <string>

class VariableRegistry;

// The settings the game keeps, in the order they are written.
extern const char* const kSettingNames[];
extern const size_t kSettingCount;

bool IsSettingName(const std::string& name);

// <config folder>/settings; empty when the user has no config folder.
std::string SettingsPath();

// Sets the variables of the settings text. A line that is empty or starts
// with '#' is skipped; a line without a name before its first '=', or whose
// name is not a setting, is reported with its line number and skipped.
// Returns the number of lines reported.
int ParseSettings(const std::string& text, const std::string& source, VariableRegistry& variables);
// The settings text for every setting that has a variable.
std::string FormatSettings(const VariableRegistry& variables);

// Reads the settings at path into the variables; a missing file is no error
// (false only when it exists and cannot be read).
bool LoadSettingsFile(const std::string& path, VariableRegistry& variables);
// Writes the settings to path, replacing the old file in one step.
bool SaveSettingsFile(const std::string& path, const VariableRegistry& variables);

// Writes the settings whenever a value differs from what was last loaded
// or written.
class SettingsKeeper {
public:
    explicit SettingsKeeper(std::string path = SettingsPath()) : m_path(std::move(path)) {}

    // Loads the file and remembers the values as saved.
    bool Load(VariableRegistry& variables);
    // Saves when a setting changed; true when it wrote the file. A failed
    // write is reported once and tried again at the next change.
    bool SaveIfChanged(const VariableRegistry& variables);

    const std::string& Path() const { return m_path; }

private:
    std::map<std::string, std::string> Snapshot(const VariableRegistry& variables) const;
    bool Changed(const VariableRegistry& variables) const;

    std::string m_path;
    std::map<std::string, std::string> m_saved;
};
