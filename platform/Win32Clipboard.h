// The clipboard of the platform layer, on SDL's clipboard. Only plain text
// (CF_TEXT) is kept. Data handed to SetClipboardData belongs to the clipboard
// from then on; the handle GetClipboardData returns stays the clipboard's and
// is valid until the clipboard is next emptied, set or read.
#pragma once

#include "platform/Win32Memory.h"
#include "platform/Win32Window.h"

#ifndef _WIN32

#define CF_TEXT 1

// Opens the clipboard for this process. FALSE while it is already open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Drops the current contents. FALSE when the clipboard is not open.
BOOL EmptyClipboard();
// Takes a GlobalAlloc'd, zero-terminated text. Returns the handle, null when
// the clipboard is not open, the format is not CF_TEXT or the block holds no
// terminated text (the block is then left to the caller).
HANDLE SetClipboardData(UINT format, HANDLE memory);
// A GlobalAlloc'd copy of the text, null when not open or no text is there.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
#endif // _WIN32
