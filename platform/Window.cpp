#include "platform/Win32Window.h"

// Placeholder until windows exist: no window can be found.
HWND FindWindowA(LPCSTR, LPCSTR) { return nullptr; }
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
