/// @file
/// The records of the GUI: events handed to HandleEvent, and the codes of the
/// notifications that components send (the record is in framework/Events.h).
#pragma once

#include "framework/Events.h"

#include <cstdint>

/// Event types. Types stay below 0x1000, notification codes start there.
enum GuiEventType : int32_t {
    GE_MouseEnter = 1,
    GE_MouseLeave = 2,
    GE_MouseMove = 3,
    GE_Wheel = 4,
    GE_LeftDown = 5,
    GE_LeftUp = 6,
    GE_NcMouseMove = 7,
    GE_RightDown = 8,
    GE_RightUp = 9,
    GE_NcLeftDown = 10,
    GE_NcLeftUp = 11,
    GE_NcRightDown = 12,
    GE_NcRightUp = 13,
    GE_KeyDown = 32,
    GE_KeyUp = 33,
    GE_KeyChar = 34,
    GE_Activated = 48,
    GE_Deactivated = 49,
    GE_Resize = 256,
    GE_Move = 257,
    GE_Deleted = 258,
    GE_Attached = 259,
    GE_Detached = 260,
    GE_Enable = 261,
    GE_SetClientSize = 262,
    GE_ScreenSize = 512,
};

/// Pointer moves, wheel, buttons and keys: the input a hidden or disabled
/// widget refuses. Every other type changes the component's state or geometry
/// (or reports a change of it) and reaches it whatever its state.
inline bool IsPointerOrKeyEvent(int32_t type)
{
    return (type >= GE_MouseMove && type <= GE_NcRightUp) || (type >= GE_KeyDown && type <= GE_KeyChar);
}

/// The value of a GE_KeyChar that a navigation key (an arrow) made: its key is
/// the key's scan code, and no text field inserts it.
constexpr int32_t kCharFromNavigationKey = 1;

/// One event of the GUI tree (pointer, key, character, focus, paint, ...) as the root makes it from input records; a
/// plain value passed down the tree.
struct GuiEvent {
    int32_t type = 0;
    int32_t buttons = 0; ///< bit 0 left, bit 1 right
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 0; ///< wheel step, enable flag, key record value; GE_KeyChar: kCharFromNavigationKey
    uint16_t key = 0; ///< scan code, or the character of GE_KeyChar
    int32_t extra = 0;
};

/// Notification codes of the component base; widgets add their own.
enum GuiNotificationCode : int32_t {
    GN_MouseEnter = 0x1000,
    GN_MouseLeave = 0x1001,
    GN_LeftUp = 0x1002,
    GN_LeftDown = 0x1003,
    GN_MouseMove = 0x1004,
    GN_RightUp = 0x1005,
    GN_RightDown = 0x1006,
    GN_KeyDown = 0x1100,
    GN_KeyUp = 0x1101,
    GN_KeyChar = 0x1102,
    GN_FocusLost = 0x2000,
    GN_FocusGained = 0x2001,
    GN_CaptureGained = 0x2010,
    GN_CaptureLost = 0x2011,
    GN_Moved = 0x9000,
    GN_Deleted = 0x9100,
};

/// The Flags property of a component.
enum ComponentFlags : uint32_t {
    CF_Hidden = 0x1,
    CF_Disabled = 0x2,
    CF_Active = 0x4,
    CF_Hovered = 0x8,
    CF_Movable = 0x10,
    CF_Dragging = 0x20,
    CF_Dead = 0x40,
    CF_TabStop = 0x80,
    CF_NoOutline = 0x100,
    CF_NoActivate = 0x400,
    CF_MouseTransparent = 0x800,
};
