/*
 * Turns key names and text into messages posted to a window's queue. InjectKey looks the name up
 * with FindKey and packs the scan code and flags into lParam; InjectText posts one WM_CHAR for
 * each converted byte. g_altHeld lasts between InjectKey calls and applies to whichever window is
 * named next, so an Alt press needs its own release.
 */
#include "platform/InputInjection.h"

#include "platform/TextEncoding.h"
#include "platform/Win32Window.h"

#include <cctype>
#include <cstring>

// Keys typed by the program are posted to the window as the keyboard's own
// messages: the virtual-key code in wParam, the scan code (and the extended
// bit) in lParam, as the input plug-in reads them.

namespace {

struct KeyName {
    const char* name; // as SDL names the key
    BYTE virtualKey;
    BYTE scanCode;
    bool extended;
};

// Left and right keys share a virtual key: Ctrl and Alt differ by the extended flag, Shift by its
// scan code.
const KeyName kKeys[] = {
    {"Escape", VK_ESCAPE, 0x01, false},  {"Backspace", VK_BACK, 0x0E, false},  {"Tab", VK_TAB, 0x0F, false},
    {"Return", VK_RETURN, 0x1C, false},  {"Space", VK_SPACE, 0x39, false},     {"Left Ctrl", VK_CONTROL, 0x1D, false},
    {"Right Ctrl", VK_CONTROL, 0x1D, true}, {"Left Shift", VK_SHIFT, 0x2A, false},
    {"Right Shift", VK_SHIFT, 0x36, false}, {"Left Alt", VK_MENU, 0x38, false}, {"Right Alt", VK_MENU, 0x38, true},
    {"Up", VK_UP, 0x48, true},           {"Down", VK_DOWN, 0x50, true},        {"Left", VK_LEFT, 0x4B, true},
    {"Right", VK_RIGHT, 0x4D, true},     {"Home", VK_HOME, 0x47, true},        {"End", VK_END, 0x4F, true},
    {"PageUp", VK_PRIOR, 0x49, true},    {"PageDown", VK_NEXT, 0x51, true},    {"Insert", VK_INSERT, 0x52, true},
    {"Delete", VK_DELETE, 0x53, true},   {"F1", VK_F1, 0x3B, false},           {"F2", VK_F2, 0x3C, false},
    {"F3", VK_F3, 0x3D, false},          {"F4", VK_F4, 0x3E, false},           {"F5", VK_F5, 0x3F, false},
    {"F6", VK_F6, 0x40, false},          {"F7", VK_F7, 0x41, false},           {"F8", VK_F8, 0x42, false},
    {"F9", VK_F9, 0x43, false},          {"F10", VK_F10, 0x44, false},         {"F11", VK_F11, 0x57, false},
    {"F12", VK_F12, 0x58, false},        {"-", VK_OEM_MINUS, 0x0C, false},     {"=", VK_OEM_PLUS, 0x0D, false},
    {"[", VK_OEM_4, 0x1A, false},        {"]", VK_OEM_6, 0x1B, false},         {";", VK_OEM_1, 0x27, false},
    {"'", VK_OEM_7, 0x28, false},        {"`", VK_OEM_3, 0x29, false},         {"\\", VK_OEM_5, 0x2B, false},
    {",", VK_OEM_COMMA, 0x33, false},    {".", VK_OEM_PERIOD, 0x34, false},    {"/", VK_OEM_2, 0x35, false},
};

// Scan codes of the letter and digit keys on a US keyboard, from A and 1.
const BYTE kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                              0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit's value: entry 0 is the 0 key, 0x0B, and entry 1 is 0x02.
const BYTE kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

bool SameName(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // Equal only if both ended together: "F1" against "F10" stops with '\0' against '0' and does
    // not match.
    return *a == *b;
}

bool FindKey(const char* keyName, KeyName& key)
{
    if (keyName == nullptr || keyName[0] == '\0')
        return false;
    // Letters and digits have virtual-key codes equal to their upper-case ASCII codes, so they
    // need no table row. Other single characters, such as "-", fall through to kKeys.
    if (keyName[1] == '\0') {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(keyName[0])));
        if (c >= 'A' && c <= 'Z') {
            key = KeyName{keyName, static_cast<BYTE>(c), kLetterScan[c - 'A'], false};
            return true;
        }
        if (c >= '0' && c <= '9') {
            key = KeyName{keyName, static_cast<BYTE>(c), kDigitScan[c - '0'], false};
            return true;
        }
    }
    for (const KeyName& known : kKeys) {
        if (SameName(known.name, keyName)) {
            key = known;
            return true;
        }
    }
    return false;
}

// Alt typed by the program holds for the keys after it, as a held one does
// (Alt then Return toggles full screen).
bool g_altHeld = false;

} // namespace

bool IsKeyName(const char* keyName)
{
    KeyName key;
    return FindKey(keyName, key);
}

bool InjectKey(HWND window, const char* keyName, bool down)
{
    KeyName key;
    if (!FindKey(keyName, key) || !IsWindow(window))
        return false;
    // Updated before the bits are built, so the Alt press itself carries the Alt bit and its
    // release does not.
    if (key.virtualKey == VK_MENU)
        g_altHeld = down;
    // The low word is a repeat count of 1. Return going down gives 0x001C0001; Up, an extended
    // key, gives 0x01480001.
    LPARAM bits = 1 | (static_cast<LPARAM>(key.scanCode) << 16);
    if (key.extended)
        bits |= LPARAM(1) << 24;
    if (g_altHeld)
        bits |= LPARAM(1) << 29;
    // Bits 30 and 31 say that the key was down and is now being released: Return going up gives
    // 0xC01C0001.
    if (!down)
        bits |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // Windows reports F10 as a system key even without Alt. The Alt test keeps its own release a
    // WM_SYSKEYUP after g_altHeld has been cleared.
    const bool system = g_altHeld || key.virtualKey == VK_MENU || key.virtualKey == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // True means that the message was queued, not that the window has handled it.
    return PostMessageA(window, message, key.virtualKey, bits) != FALSE;
}

bool InjectText(HWND window, const char* text)
{
    if (text == nullptr || !IsWindow(window))
        return false;
    // The cast keeps bytes above 0x7F from being sign-extended: 0xE9 must arrive as 0xE9. If a
    // post fails, the characters before it stay queued.
    for (char byte : Utf8ToWindows1252(text)) {
        if (!PostMessageA(window, WM_CHAR, static_cast<unsigned char>(byte), 1))
            return false;
    }
    return true;
}
