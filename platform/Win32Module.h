// Modules of the platform layer.
#pragma once

#include "platform/Win32Types.h"

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

#define MAX_PATH 260

// Full file name of a module; the null module is the running executable.
// Copies at most size - 1 characters and a terminating zero. Returns the
// characters copied, size when the name was cut, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
