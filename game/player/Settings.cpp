#include "game/player/Settings.h"

#include "game/GameServices.h"

#include "framework/VariableRegistry.h"
#include "framework/plugins/KeyCodes.h"
#include "game/player/UserFile.h"
#include "platform/UserFolders.h"

#include <algorithm>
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
    "RenderScale",   // the software renderer's scale: auto (unset) or 1..3
    "RenderThreads", // the software renderer's drawing threads (1 unset)
};
const size_t kSettingCount = sizeof kSettingNames / sizeof kSettingNames[0];

namespace {

// The settings the game acts on are a few hundred bytes; a file larger
// than this is read this far, and the cut is reported.
constexpr size_t kSettingsFileCap = 1u << 20;

// The code points of Windows-1252's bytes 0x80..0x9F (0 for the five it
// leaves out); the other bytes are their own code points.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The game keeps text as Windows-1252 bytes; the file holds UTF-8. The five
// bytes Windows-1252 leaves out stand for the control characters of their
// own number, so that every byte comes back as it was.
std::string Windows1252ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        uint32_t code = c;
        if (c >= 0x80 && c < 0xA0 && kWindows1252High[c - 0x80] != 0)
            code = kWindows1252High[c - 0x80];
        AppendUtf8(out, code);
    }
    return out;
}

// The Windows-1252 byte of a code point; '?' for one it has none for.
char Windows1252Byte(uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (uint32_t i = 0; i < 32; ++i)
        if (kWindows1252High[i] == code || (kWindows1252High[i] == 0 && code == 0x80u + i))
            return static_cast<char>(0x80 + i);
    return '?';
}

// The length of the UTF-8 sequence that starts with byte c; 0 for a byte
// that starts none.
size_t Utf8Length(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    return c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8Length(c);
        if (length == 0 || length > text.size() - i)
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        const unsigned char next = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0) || (c == 0xF0 && next < 0x90) ||
            (c == 0xF4 && next >= 0x90))
            return false;
        i += length;
    }
    return true;
}

// A value as the file holds it, in the game's Windows-1252. A file written
// before the settings were UTF-8 holds the bytes themselves: text that is
// not UTF-8 is taken as it is.
std::string ValueFromFile(const std::string& text)
{
    if (!IsUtf8(text))
        return text;
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = Utf8Length(lead);
        uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        bytes.push_back(Windows1252Byte(code));
        i += length;
    }
    return bytes;
}

// Text from the file, shown on standard error: control bytes become '?'
// and a long text is cut.
std::string Printable(const std::string& text)
{
    constexpr size_t kShown = 60;
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        shown.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
    if (text.size() > kShown)
        shown += "...";
    return shown;
}

bool IsKeySetting(const std::string& name)
{
    return name == "key_left" || name == "key_right" || name == "key_space";
}

// A key setting's scan code: 1..255 in decimal digits, else 0.
int KeyCodeOf(const std::string& value)
{
    if (value.empty() || value.size() > 3)
        return 0;
    int code = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code >= 1 && code <= 255 ? code : 0;
}

} // namespace

bool IsSettingValue(const std::string& name, const std::string& value)
{
    return !IsKeySetting(name) || KeyCodeOf(value) != 0;
}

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
    // The line each key setting came from.
    std::map<std::string, int> keyLines;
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
                         Printable(name).c_str());
            ++reported;
            continue;
        }
        const std::string value = ValueFromFile(line.substr(equals + 1));
        if (!IsSettingValue(name, value)) {
            std::fprintf(stderr, "quorrel: %s line %d: %s=%s is no key code (1 to 255); skipped\n", source.c_str(),
                         number, name.c_str(), Printable(value).c_str());
            ++reported;
            continue;
        }
        if (IsKeySetting(name))
            keyLines[name] = number;
        variables.Set(name, value);
    }
    // One key for two actions: both act on it. Said, not refused; the
    // settings screen shows which.
    // A key setting left out keeps its default key.
    const char* const keys[] = {"key_left", "key_right", "key_space"};
    const int defaults[] = {kKeyLeft, kKeyRight, kKeySpace};
    int codes[3];
    for (size_t a = 0; a < 3; ++a) {
        const std::string* value = variables.Get(keys[a]);
        codes[a] = value != nullptr && KeyCodeOf(*value) != 0 ? KeyCodeOf(*value) : defaults[a];
    }
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b) {
            const int lineA = keyLines.count(keys[a]) ? keyLines[keys[a]] : 0;
            const int lineB = keyLines.count(keys[b]) ? keyLines[keys[b]] : 0;
            if (codes[a] != codes[b] || (lineA == 0 && lineB == 0))
                continue;
            std::fprintf(stderr, "quorrel: %s line %d: key %d is bound to both %s and %s\n", source.c_str(),
                         std::max(lineA, lineB), codes[a], keys[a], keys[b]);
            ++reported;
        }
    return reported;
}

std::string FormatSettings(const VariableRegistry& variables)
{
    return FormatSettings(variables.Variables());
}

std::string FormatSettings(const std::map<std::string, std::string>& values)
{
    std::string text = "# Quorrel settings, name=value a line; the game writes this file.\n";
    for (size_t i = 0; i < kSettingCount; ++i) {
        const auto found = values.find(kSettingNames[i]);
        const std::string* value = found != values.end() ? &found->second : nullptr;
        // A value holding a line break would read back as two lines; a key
        // code out of range would be refused.
        if (value != nullptr && value->find_first_of("\r\n") == std::string::npos &&
            IsSettingValue(kSettingNames[i], *value))
            text += std::string(kSettingNames[i]) + "=" + Windows1252ToUtf8(*value) + "\n";
    }
    return text;
}

bool LoadSettingsFile(const std::string& path, VariableRegistry& variables)
{
    std::vector<uint8_t> bytes;
    const UserFileRead read = ReadUserFile(path, kSettingsFileCap + 1, bytes);
    if (read == UserFileRead::Missing)
        return true;
    if (read == UserFileRead::Failed) {
        std::fprintf(stderr, "quorrel: cannot read the settings %s\n", path.c_str());
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    if (text.size() > kSettingsFileCap) {
        // Read up to the last whole line before the cap; say where.
        text.resize(kSettingsFileCap);
        const size_t lastBreak = text.rfind('\n');
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        std::fprintf(stderr, "quorrel: %s is larger than %zu bytes; it is read up to line %ld, the rest is left out\n",
                     path.c_str(), kSettingsFileCap, lines);
    }
    ParseSettings(text, path, variables);
    return true;
}

namespace {

bool WriteSettingsText(const std::string& path, const std::string& text)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeUserFolder(path.substr(0, slash)))
        return false;
    return WriteFileReplacing(path, text.data(), text.size());
}

} // namespace

bool SaveSettingsFile(const std::string& path, const VariableRegistry& variables)
{
    return WriteSettingsText(path, FormatSettings(variables));
}

const std::string* SettingsKeeper::ValueToSave(const VariableRegistry& variables, const char* name) const
{
    const std::string* value = variables.Get(name);
    if (value == nullptr || m_runOnly.empty())
        return value;
    const auto runOnly = m_runOnly.find(name);
    if (runOnly == m_runOnly.end() || runOnly->second.runValue != *value)
        return value;
    return runOnly->second.hasChosen ? &runOnly->second.chosen : nullptr;
}

std::map<std::string, std::string> SettingsKeeper::Snapshot(const VariableRegistry& variables) const
{
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < kSettingCount; ++i)
        if (const std::string* value = ValueToSave(variables, kSettingNames[i]))
            values[kSettingNames[i]] = *value;
    return values;
}

void SettingsKeeper::KeepForThisRunOnly(const std::string& name, const std::string& runValue)
{
    const auto runOnly = m_runOnly.find(name);
    if (runOnly != m_runOnly.end()) {
        runOnly->second.runValue = runValue;
        return;
    }
    const auto saved = m_saved.find(name);
    RunOnly entry;
    entry.runValue = runValue;
    entry.hasChosen = saved != m_saved.end();
    if (entry.hasChosen)
        entry.chosen = saved->second;
    m_runOnly[name] = entry;
}

void SettingsKeeper::KeepForThisRunOnly(const std::string& name, const std::string& runValue, const std::string& chosen)
{
    RunOnly entry;
    entry.runValue = runValue;
    entry.hasChosen = true;
    entry.chosen = chosen;
    m_runOnly[name] = entry;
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
        const std::string* value = ValueToSave(variables, kSettingNames[i]);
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
    // A run-only value ends once the variable holds something else.
    for (auto it = m_runOnly.begin(); it != m_runOnly.end();) {
        const std::string* value = variables.Get(it->first);
        it = value == nullptr || *value != it->second.runValue ? m_runOnly.erase(it) : std::next(it);
    }
    if (m_path.empty() || !UserFilesWritable() || !Changed(variables))
        return false;
    m_saved = Snapshot(variables);
    return WriteSettingsText(m_path, FormatSettings(m_saved));
}
