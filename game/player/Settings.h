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
// Whether the setting may hold value: the key settings hold a scan code
// 1..255 in decimal; the others any text.
bool IsSettingValue(const std::string& name, const std::string& value);

// <config folder>/settings; empty when the user has no config folder.
std::string SettingsPath();

// Sets the variables of the settings text. A line that is empty or starts
// with '#' is skipped; a line without a name before its first '=', whose
// name is not a setting, or whose value the setting cannot hold, is
// reported with its line number and skipped; a key bound to two actions is
// reported. Values are UTF-8 in the file and Windows-1252 in the variables
// (a value that is not UTF-8 is taken as its bytes). Returns the number of
// reports.
int ParseSettings(const std::string& text, const std::string& source, VariableRegistry& variables);
// The settings text (UTF-8) for every setting that has a variable holding a
// value it may hold.
std::string FormatSettings(const VariableRegistry& variables);
// The same for values by name (settings only, in the file's order).
std::string FormatSettings(const std::map<std::string, std::string>& values);

// Reads the settings at path into the variables; a missing file is no error
// (false only when it exists and cannot be read). A file past 1 MiB is read
// up to its last whole line before that, and the cut is reported.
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

    // The variable holds runValue for this run only (a command-line choice,
    // a fallback when the chosen renderer cannot start): while it does, the
    // file keeps what the player chose, which is what the file held (or,
    // when a run-only value is already in place, what that one kept). Once
    // the variable holds anything else, that is the player's and saved.
    void KeepForThisRunOnly(const std::string& name, const std::string& runValue);
    // The same, keeping chosen in the file.
    void KeepForThisRunOnly(const std::string& name, const std::string& runValue, const std::string& chosen);

    const std::string& Path() const { return m_path; }

private:
    struct RunOnly {
        std::string runValue;
        bool hasChosen = false; // false: the file holds no line for it
        std::string chosen;
    };
    // What the file should hold for the setting now; null for no line.
    const std::string* ValueToSave(const VariableRegistry& variables, const char* name) const;
    std::map<std::string, std::string> Snapshot(const VariableRegistry& variables) const;
    bool Changed(const VariableRegistry& variables) const;

    std::string m_path;
    std::map<std::string, std::string> m_saved;
    std::map<std::string, RunOnly> m_runOnly;
};
