/// @file
/// The few system types the framework's public headers name: the handles of
/// windows, modules, menus and cursors, points and rectangles, and the
/// integer types of a window message. Nothing else of the system's vocabulary
/// comes with them: no message, key, style or colour macros, no TRUE, FALSE
/// or RGB, no global BOOL, DWORD, POINT or RECT (those stay inside the
/// framework's implementation).
///
/// On Linux the types are the framework's own. On Windows they are the
/// system's (from `<windef.h>`, with NOMINMAX); whether a program includes
/// `<windows.h>` itself is its own choice.
#pragma once

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windef.h>
/// The calling convention of a window procedure.
#define VARNEK_CALLBACK __stdcall
#else
/// The calling convention of a window procedure (none on this system).
#define VARNEK_CALLBACK

/// A window (opaque).
struct HWND__;
/// A module or program instance (opaque).
struct HINSTANCE__;
/// A menu (opaque).
struct HMENU__;
/// An icon or cursor (opaque).
struct HICON__;
/// A window.
typedef HWND__* HWND;
/// A program instance.
typedef HINSTANCE__* HINSTANCE;
/// A loaded module (a plug-in library); the same handle as an instance.
typedef HINSTANCE HMODULE;
/// A menu.
typedef HMENU__* HMENU;
/// An icon.
typedef HICON__* HICON;
/// A cursor; the same handle as an icon.
typedef HICON HCURSOR;

/// A point in pixels.
struct tagPOINT {
    int32_t x; ///< Left to right.
    int32_t y; ///< Top to bottom.
};

/// A rectangle in pixels: right and bottom lie just outside it.
struct tagRECT {
    int32_t left;   ///< First column.
    int32_t top;    ///< First row.
    int32_t right;  ///< Column after the last.
    int32_t bottom; ///< Row after the last.
};
#endif

namespace varnek {

/// A point in pixels (the system's POINT).
using Point = tagPOINT;
/// A rectangle in pixels (the system's RECT).
using Rect = tagRECT;
/// A byte of a picture or a palette.
using Byte = unsigned char;
/// An open file of the system (the system's HANDLE).
using FileHandle = void*;

#ifdef _WIN32
using MessageId = UINT;        ///< The number of a window message.
using MessageWParam = WPARAM;  ///< The first parameter of a window message.
using MessageLParam = LPARAM;  ///< The second parameter of a window message.
using MessageResult = LRESULT; ///< What a window procedure answers.
using WindowStyleBits = DWORD; ///< The style bits of a window (WindowStyle.h names them).
#else
using MessageId = uint32_t;       ///< The number of a window message.
using MessageWParam = uintptr_t;  ///< The first parameter of a window message.
using MessageLParam = intptr_t;   ///< The second parameter of a window message.
using MessageResult = intptr_t;   ///< What a window procedure answers.
using WindowStyleBits = uint32_t; ///< The style bits of a window (WindowStyle.h names them).
#endif

/// The file handle that stands for no file (the system's INVALID_HANDLE_VALUE).
inline FileHandle InvalidFileHandle()
{
    return reinterpret_cast<FileHandle>(static_cast<intptr_t>(-1));
}

} // namespace varnek
