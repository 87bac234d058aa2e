/*
 * Keeps one scan code per play action in g_keys, which the input queries, the binding calls and
 * the variable load and store all share. LoadKeyBindings copies usable values from the console
 * variables into it and StoreKeyBindings copies it back; BindKey changes only the array, so a new
 * binding reaches the variables at the next store. Nothing here stops two actions from sharing a
 * key.
 */
#include "game/player/KeyBindings.h"

#include "framework/VariableRegistry.h"
#include "framework/plugins/KeyCodes.h"
#include "game/GameServices.h"
#include "imaging/TextToInt64.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDefaultKeys[kGameActionCount] = {kKeyLeft, kKeyRight, kKeySpace};
// Indexed by GameAction like kDefaultKeys and g_keys, so all three must follow the order of the
// enum.
constexpr const char* kVariables[kGameActionCount] = {"key_left", "key_right", "key_space"};

int g_keys[kGameActionCount] = {kKeyLeft, kKeyRight, kKeySpace};

int Index(GameAction action)
{
    return static_cast<int>(action);
}

bool ValidKey(int key)
{
    return key > 0 && key < 256;
}

} // namespace

int BoundKey(GameAction action)
{
    return g_keys[Index(action)];
}

bool BindKey(GameAction action, int key)
{
    if (!ValidKey(key))
        return false;
    g_keys[Index(action)] = key;
    return true;
}

void ResetKeyBindings()
{
    for (int i = 0; i < kGameActionCount; ++i)
        g_keys[i] = kDefaultKeys[i];
}

const char* KeyBindingVariable(GameAction action)
{
    return kVariables[Index(action)];
}

void LoadKeyBindings(const VariableRegistry& variables)
{
    for (int i = 0; i < kGameActionCount; ++i) {
        const std::string* value = variables.Get(kVariables[i]);
        if (value == nullptr || value->empty())
            continue;
        int64_t key = TextToInt64(value->c_str(), 10);
        // The second test catches numbers too large for an int: 4294967297 would be cut down to 1,
        // a valid key, but differs from the 64-bit value and is refused.
        if (ValidKey(static_cast<int>(key)) && key == static_cast<int>(key))
            g_keys[i] = static_cast<int>(key);
    }
}

void StoreKeyBindings(VariableRegistry& variables)
{
    for (int i = 0; i < kGameActionCount; ++i) {
        const std::string value = std::to_string(g_keys[i]);
        const std::string* old = variables.Get(kVariables[i]);
        // Set is called only when the text differs, so storing unchanged bindings leaves the
        // variables alone.
        if (old == nullptr || *old != value)
            variables.Set(kVariables[i], value);
    }
}

std::string KeyName(int key)
{
    static const struct {
        int key;
        const char* name;
    } kNames[] = {
        {kKeyLeft, "LEFT"},        {kKeyRight, "RIGHT"}, {kKeyUp, "UP"},           {kKeyDown, "DOWN"},
        {kKeySpace, "SPACE"},      {kKeyEnter, "ENTER"}, {kKeyTab, "TAB"},         {kKeyBackspace, "BACKSPACE"},
        {kKeyComma, ","},          {kKeyPeriod, "."},    {kKeySlash, "/"},         {kKeySemicolon, ";"},
        {kKeyMinus, "-"},          {kKeyEquals, "="},    {kKeyLeftShift, "SHIFT"}, {kKeyRightShift, "RIGHT SHIFT"},
        {kKeyLeftControl, "CTRL"}, {kKeyLeftAlt, "ALT"},
    };
    for (const auto& entry : kNames)
        if (entry.key == key)
            return entry.name;
    // Letters and digits, row by row as they lie on the keyboard.
    static const struct {
        int first;
        const char* keys;
    } kRows[] = {{kKey1, "1234567890"}, {kKeyQ, "QWERTYUIOP"}, {kKeyA, "ASDFGHJKL"}, {kKeyZ, "ZXCVBNM"}};
    for (const auto& row : kRows) {
        // Relies on the codes of a row being consecutive: kKeyQ + 2 gives offset 2 and the name
        // "E". A code before the row gives a negative offset.
        const int offset = key - row.first;
        if (offset >= 0 && offset < static_cast<int>(std::strlen(row.keys)))
            return std::string(1, row.keys[offset]);
    }
    // Sixteen bytes hold the longest case, "KEY " with an 11-character negative int and the
    // closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "KEY %d", key);
    return text;
}

bool GameActionDown(GameAction action)
{
    return GameKeyDown(BoundKey(action));
}

bool GameActionPressed(GameAction action)
{
    return GameKeyPressed(BoundKey(action));
}
