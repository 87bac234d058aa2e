// Windows and messages of the platform layer.
#pragma once

#include "platform/Win32Types.h"

struct HWND__;
typedef HWND__* HWND;

#define WM_COPYDATA 0x004A

typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

HWND FindWindowA(LPCSTR className, LPCSTR windowName);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
