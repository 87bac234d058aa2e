#include "drivers/ctrldrv/MessageScanCodes.h"

#include "framework/plugins/KeyCodes.h"

namespace {

// The virtual keys whose scan code does not say which key they are.
constexpr unsigned kVirtualKeyPause = 0x13;
constexpr unsigned kVirtualKeyNumLock = 0x90;
// The keypad's equals key, sent with scan code 0x59.
constexpr unsigned kKeyPadEqualsScan = 0x59;

constexpr int kKnown[] = {
    kKeyEscape, kKey1, kKey2, kKey3, kKey4, kKey5, kKey6, kKey7, kKey8, kKey9, kKey0, kKeyMinus, kKeyEquals,
    kKeyBackspace, kKeyTab, kKeyQ, kKeyW, kKeyE, kKeyR, kKeyT, kKeyY, kKeyU, kKeyI, kKeyO, kKeyP, kKeyLeftBracket,
    kKeyRightBracket, kKeyEnter, kKeyLeftControl, kKeyA, kKeyS, kKeyD, kKeyF, kKeyG, kKeyH, kKeyJ, kKeyK, kKeyL,
    kKeySemicolon, kKeyApostrophe, kKeyGrave, kKeyLeftShift, kKeyBackslash, kKeyZ, kKeyX, kKeyC, kKeyV, kKeyB, kKeyN,
    kKeyM, kKeyComma, kKeyPeriod, kKeySlash, kKeyRightShift, kKeyPadMultiply, kKeyLeftAlt, kKeySpace, kKeyCapsLock,
    kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5, kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10, kKeyNumLock, kKeyScrollLock,
    kKeyPadHome, kKeyPadUp, kKeyPadPageUp, kKeyPadMinus, kKeyPadLeft, kKeyPad5, kKeyPadRight, kKeyPadPlus, kKeyPadEnd,
    kKeyPadDown, kKeyPadPageDown, kKeyPadInsert, kKeyPadDelete, kKeyNonUsBackslash, kKeyF11, kKeyF12, kKeyF13,
    kKeyF14, kKeyF15, kKeyPadEquals, kKeyPadEnter, kKeyRightControl, kKeyPadDivide, kKeyPrintScreen, kKeyRightAlt,
    kKeyPause, kKeyHome, kKeyUp, kKeyPageUp, kKeyLeft, kKeyRight, kKeyEnd, kKeyDown, kKeyPageDown, kKeyInsert,
    kKeyDelete, kKeyLeftSystem, kKeyRightSystem, kKeyMenu,
};

struct Known {
    bool codes[256] = {};
    constexpr Known()
    {
        for (int code : kKnown)
            codes[code] = true;
    }
};

constexpr Known kKnownCodes;

} // namespace

int ScanCodeFromKeyMessage(unsigned virtualKey, uintptr_t lParam)
{
    // Pause and Num Lock share scan code 0x45, the one with the extended bit
    // and the other without it, crosswise to their key codes.
    if (virtualKey == kVirtualKeyPause)
        return kKeyPause;
    if (virtualKey == kVirtualKeyNumLock)
        return kKeyNumLock;
    const unsigned scan = (lParam >> 16) & 0xFF;
    const bool extended = ((lParam >> 24) & 1) != 0;
    if (scan == kKeyPadEqualsScan && !extended)
        return kKeyPadEquals;
    const int code = static_cast<int>(scan | (extended ? 0x80u : 0u));
    return kKnownCodes.codes[code] ? code : 0;
}
