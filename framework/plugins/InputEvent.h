/// @file
/// The record an input plug-in dispatches to its listeners for every pointer
/// move, typed character, wheel turn and key change.
#pragma once

#include <cstddef>
#include <cstdint>

enum InputEventKind : int32_t {
    kInputPointerMoved = 1, ///< b = x, a = y, c = button state
    kInputCharacter = 2, ///< low 16 bits of c = character code (arrow keys: their scan codes, marked)
    kInputWheelBack = 3, ///< b = x, a = y; the GUI reads it as -1
    kInputWheelForward = 4, ///< b = x, a = y; the GUI reads it as +1
    kInputKeyDown = 7, ///< a = scan code, c = modifiers (bit 0 Ctrl, bit 1 Shift)
    kInputKeyUp = 8, ///< a = scan code, c = modifiers
};

/// Bit 16 of a character record's c: the record comes from a navigation key
/// (an arrow key, whose scan code stands in the low 16 bits) and is no text.
/// A character typed as such (0xCB is a letter in Windows-1252, and the scan
/// code of Left) never carries it.
constexpr int32_t kInputNavigationKey = 0x10000;

// Twelve bytes, read field by field by the GUI: the layout is fixed.
/// One input record (pointer move, character, wheel, key down or up) as an input plug-in dispatches it; a fixed 12-byte
/// record owned by the sender.
struct InputEvent {
    int32_t kind;
    int16_t a;
    int16_t b;
    int32_t c;
};

static_assert(sizeof(InputEvent) == 12, "InputEvent is a 12-byte record");
static_assert(offsetof(InputEvent, a) == 4 && offsetof(InputEvent, b) == 6 && offsetof(InputEvent, c) == 8,
              "InputEvent field offsets");
