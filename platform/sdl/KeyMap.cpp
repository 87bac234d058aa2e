/*
 * Translates between SDL keys and Windows virtual keys, and from UTF-8 to Windows-1252 bytes.
 * TranslateKey turns an SDL key into a virtual key, scan code and extended flag;
 * ScancodeForVirtualKey goes the other way, and GetKeyState uses it to find the key to test in
 * SDL's keyboard state. Both directions share kKeys, whose order decides the answer where two keys
 * have one virtual key. The text conversion stands apart and uses only its own table.
 */
#include "platform/TextEncoding.h"
#include "platform/sdl/WindowSystem.h"

namespace platform_detail {

namespace {

// One physical key. The scan code alone is not unique: 0x47 is keypad 7, and with the extended
// flag it is Home. Where two entries share a virtual key, the left or main key must come first,
// since ScancodeForVirtualKey returns the first match: VK_SHIFT gives the left Shift and VK_RETURN
// the main Return.
struct KeyEntry {
    SDL_Scancode scancode;
    BYTE virtualKey;
    BYTE scanCode; // PC set 1
    bool extended;
};

// Keys other than letters and digits, by physical position.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false},
    {SDL_SCANCODE_F2, VK_F2, 0x3C, false},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false},
    {SDL_SCANCODE_F6, VK_F6, 0x40, false},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false},
    {SDL_SCANCODE_F8, VK_F8, 0x42, false},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, false},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
};

// Set-1 scan codes of A..Z and 1..9, 0 by physical position.
constexpr BYTE kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                  0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Goes by the key's position, whatever the layout, and gives 0 for keys other than letters and
// digits. SDL numbers the digit row 1 to 9 and then 0, as the scan codes do, so 1 gives 0x02 and 0
// gives 0x02 + 9 = 0x0B.
BYTE PhysicalScan(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return kLetterScan[scancode - SDL_SCANCODE_A];
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return static_cast<BYTE>(0x02 + (scancode - SDL_SCANCODE_1));
    return 0;
}

// Windows-1252 bytes 0x80..0x9F and the code points they stand for.
constexpr uint16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// Tries the layout's symbol first, then the table, then the position. On a French layout the key
// at the US Q position has the symbol 'a', so it gives virtual key 'A' with 0x10, the scan code of
// the position. A key that matches nothing gives virtual key 0.
KeyCode TranslateKey(const SDL_Keysym& key)
{
    // Letters and digits follow the keyboard layout, like virtual keys do.
    if (key.sym >= 'a' && key.sym <= 'z')
        return {static_cast<BYTE>('A' + (key.sym - 'a')), PhysicalScan(key.scancode), false};
    if (key.sym >= '0' && key.sym <= '9')
        return {static_cast<BYTE>(key.sym), PhysicalScan(key.scancode), false};
    for (const KeyEntry& entry : kKeys) {
        if (entry.scancode == key.scancode)
            return {entry.virtualKey, entry.scanCode, entry.extended};
    }
    // Reached when the layout's symbol is no Latin letter or digit, as on a Cyrillic layout; the
    // key then counts as the one at that place on a US keyboard.
    if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return {static_cast<BYTE>('A' + (key.scancode - SDL_SCANCODE_A)), PhysicalScan(key.scancode), false};
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9)
        return {static_cast<BYTE>('1' + (key.scancode - SDL_SCANCODE_1)), PhysicalScan(key.scancode), false};
    // 0 needs its own case because it follows 9 in SDL's order, and '1' + 9 would be ':'.
    if (key.scancode == SDL_SCANCODE_0)
        return {'0', PhysicalScan(key.scancode), false};
    return {0, 0, false};
}

SDL_Scancode ScancodeForVirtualKey(int virtualKey)
{
    // Letters and digits go back through the current layout, the reverse of TranslateKey's first
    // step. SDL names letter keys by their lower-case character, hence 'a'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>('a' + (virtualKey - 'A')));
    if (virtualKey >= '0' && virtualKey <= '9')
        return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(virtualKey));
    for (const KeyEntry& entry : kKeys) {
        if (entry.virtualKey == virtualKey)
            return entry.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

} // namespace platform_detail

using namespace platform_detail;

// Drops malformed sequences and characters that have no Windows-1252 byte; null gives an empty
// string. The euro sign, E2 82 AC, builds up as 0x02, 0x82, 0x20AC, which is entry 0 of
// kHighControls and so becomes byte 0x80.
std::string Utf8ToWindows1252(const char* text)
{
    std::string bytes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (p != nullptr && *p != 0) {
        uint32_t codePoint;
        int follow;
        if (*p < 0x80) {
            codePoint = *p;
            follow = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            codePoint = *p & 0x1F;
            follow = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            codePoint = *p & 0x0F;
            follow = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            codePoint = *p & 0x07;
            follow = 3;
        } else {
            // A continuation byte without a lead, or a byte that can start no sequence, is skipped
            // alone.
            ++p;
            continue;
        }
        ++p;
        bool complete = true;
        for (int i = 0; i < follow; ++i) {
            // The closing NUL is no continuation byte either, so a sequence cut off by the end of
            // the text stops here and nothing past it is read. The pointer stays on the byte that
            // broke the sequence, which is then taken as a new start.
            if ((*p & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (*p & 0x3F);
            ++p;
        }
        if (!complete)
            continue;
        // These code points equal their byte. Those from 0x80 to 0x9F go on to the table, which
        // holds none of them, and so are dropped.
        if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
            bytes += static_cast<char>(codePoint);
            continue;
        }
        for (int i = 0; i < 32; ++i) {
            if (kHighControls[i] != 0 && kHighControls[i] == codePoint) {
                bytes += static_cast<char>(0x80 + i);
                break;
            }
        }
    }
    return bytes;
}

// Only the high bit is used: the result is 0x8000, negative as a SHORT, while the key is down, and
// 0 otherwise or when StartVideo fails.
SHORT GetKeyState(int virtualKey)
{
    if (!StartVideo())
        return 0;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto down = [keys](SDL_Scancode a, SDL_Scancode b) { return keys[a] || (b != SDL_SCANCODE_UNKNOWN && keys[b]); };
    bool pressed;
    // The paired modifiers are tested here because ScancodeForVirtualKey would find only the left
    // key, and the mouse buttons because they have no entry in the key table.
    switch (virtualKey) {
    case VK_SHIFT:
        pressed = down(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
        break;
    case VK_CONTROL:
        pressed = down(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
        break;
    case VK_MENU:
        pressed = down(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
        break;
    case VK_LBUTTON:
        pressed = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
        break;
    case VK_RBUTTON:
        pressed = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
        break;
    default: {
        SDL_Scancode scancode = ScancodeForVirtualKey(virtualKey);
        pressed = scancode != SDL_SCANCODE_UNKNOWN && keys[scancode];
    }
    }
    return pressed ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Both calls read the same SDL state, which changes as events are pumped.
    return GetKeyState(virtualKey);
}
