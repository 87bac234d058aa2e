// Environment variables of the process.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

// Copies the value of name with its terminating zero into buffer. Returns the
// length without the zero; when buffer (size characters) is too small, copies
// nothing and returns the size needed including the zero. 0 and
// ERROR_ENVVAR_NOT_FOUND when the variable does not exist.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// Sets name to value; a null value removes the variable. FALSE for a null or
// empty name or one containing '='.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
#endif // _WIN32
