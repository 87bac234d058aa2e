// Window hooks. Only the CBT hook's window-creation notice exists here: the
// platform's CreateWindowExA runs the installed CBT hooks with HCBT_CREATEWND
// (wParam the new window, lParam a CBT_CREATEWNDA*) before the window
// receives WM_NCCREATE. Hooks run on the thread that creates the window.
#pragma once

#include "platform/Win32Module.h"
#include "platform/Win32Window.h"

#ifndef _WIN32
#include "platform/sdl/WindowHooks.h"

struct HHOOK__;
typedef HHOOK__* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_CBT 5

// Installs procedure at the head of the CBT hook chain; module and thread are
// accepted for their Win32 meaning (hooks of this platform are process-wide
// and run on the creating thread). Null for any other hook kind or a null
// procedure.
HHOOK SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId);
// Removes an installed hook; FALSE for an unknown handle.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Runs the hooks after hook in the chain; 0 when there are none.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
#endif // _WIN32
