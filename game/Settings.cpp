#include "game/Settings.h"

#include "game/GameServices.h"

#include "framework/VariableRegistry.h"
#include "game/UserFile.h"
#include "platform/UserFolders.h"

#include <cstdio>
#include <vector>

const char* const kSettingNames[] = {
    "volume",       // sound volume, 0..100
    "fullscreen",   // 1 while the game fills the screen
    "window_width", // the window's client size
    "window_height",
    "key_left", // scan codes of the play keys
    "key_right",     "key_space",
    "renderer",    // the renderer library
    "attract",     // 0: the menu plays no demo when idle
    "player_name", // the name last entered for a best result
    "last_road",   // the road last played, whose best the menu shows
};
const size_t kSettingCount = sizeof kSettingNames / sizeof kSettingNames[0];

bool IsSettingName(const std::string& name)
{
    for (size_t i = 0; i < kSettingCount; ++i)
        if (name == kSettingNames[i])
            return true;
    return false;
}

std::string SettingsPath()
{
    std::string folder = UserFolderPath(UserFolder::Config, "quorrel");
    return folder.empty() ? std::string() : folder + "/settings";
}

int ParseSettings(const std::string& text, const std::string& source, VariableRegistry& variables)
{
    int reported = 0;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // As the console reads a line: the name is what comes before the
        // first '=', the value everything after it.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "quorrel: %s line %d: not a name=value line; skipped\n", source.c_str(), number);
            ++reported;
            continue;
        }
        const std::string name = line.substr(0, equals);
        if (!IsSettingName(name)) {
            std::fprintf(stderr, "quorrel: %s line %d: no setting is called \"%s\"; skipped\n", source.c_str(), number,
                         name.c_str());
            ++reported;
            continue;
        }
        variables.Set(name, line.substr(equals + 1));
    }
    return reported;
}

std::string FormatSettings(const VariableRegistry& variables)
{
    std::string text = "# Quorrel settings, name=value a line; the game writes this file.\n";
    for (size_t i = 0; i < kSettingCount; ++i) {
        const std::string* value = variables.Get(kSettingNames[i]);
        // A value holding a line break would read back as two lines.
        if (value != nullptr && value->find_first_of("\r\n") == std::string::npos)
            text += std::string(kSettingNames[i]) + "=" + *value + "\n";
    }
    return text;
}

bool LoadSettingsFile(const std::string& path, VariableRegistry& variables)
{
    // A settings file is a few hundred bytes; what lies past 64 KiB is no
    // setting of ours.
    std::vector<uint8_t> bytes;
    const UserFileRead read = ReadUserFile(path, 65536, bytes);
    if (read == UserFileRead::Missing)
        return true;
    if (read == UserFileRead::Failed) {
        std::fprintf(stderr, "quorrel: cannot read the settings %s\n", path.c_str());
        return false;
    }
    ParseSettings(std::string(bytes.begin(), bytes.end()), path, variables);
    return true;
}

bool SaveSettingsFile(const std::string& path, const VariableRegistry& variables)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeUserFolder(path.substr(0, slash)))
        return false;
    const std::string text = FormatSettings(variables);
    return WriteFileReplacing(path, text.data(), text.size());
}

std::map<std::string, std::string> SettingsKeeper::Snapshot(const VariableRegistry& variables) const
{
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < kSettingCount; ++i)
        if (const std::string* value = variables.Get(kSettingNames[i]))
            values[kSettingNames[i]] = *value;
    return values;
}

bool SettingsKeeper::Load(VariableRegistry& variables)
{
    bool loaded = m_path.empty() || LoadSettingsFile(m_path, variables);
    m_saved = Snapshot(variables);
    return loaded;
}

bool SettingsKeeper::Changed(const VariableRegistry& variables) const
{
    // Called every pass: compared in place, with nothing copied.
    size_t present = 0;
    for (size_t i = 0; i < kSettingCount; ++i) {
        const std::string* value = variables.Get(kSettingNames[i]);
        if (value == nullptr)
            continue;
        ++present;
        const auto saved = m_saved.find(kSettingNames[i]);
        if (saved == m_saved.end() || saved->second != *value)
            return true;
    }
    return present != m_saved.size();
}

bool SettingsKeeper::SaveIfChanged(const VariableRegistry& variables)
{
    if (m_path.empty() || !UserFilesWritable() || !Changed(variables))
        return false;
    m_saved = Snapshot(variables);
    return SaveSettingsFile(m_path, variables);
}
