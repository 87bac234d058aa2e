// Registration point for the window-creation hook. CreateWindowExA calls the
// installed dispatcher with HCBT_CREATEWND once the window exists and before
// it sends WM_NCCREATE; the hook module (SetWindowsHookExA with WH_CBT) sets
// the dispatcher and runs its hook chain from it.
#pragma once

#include "platform/Win32Window.h"

#define HCBT_CREATEWND 3

typedef struct tagCBT_CREATEWNDA {
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA;

// code = HCBT_CREATEWND, wParam = the new window, lParam = CBT_CREATEWNDA*.
// A non-zero result prevents the creation (CreateWindowExA returns null).
typedef LRESULT (*CbtHookDispatcher)(int code, WPARAM wParam, LPARAM lParam);

// Installs the dispatcher (null removes it); returns the previous one.
CbtHookDispatcher SetCbtHookDispatcher(CbtHookDispatcher dispatcher);
