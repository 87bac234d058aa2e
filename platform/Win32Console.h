// The standard streams of the process, as far as programs ask about them.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

// The handle of a standard stream, INVALID_HANDLE_VALUE for another number.
HANDLE GetStdHandle(DWORD which);
// Succeeds only when the stream is a terminal (mode then reports
// ENABLE_PROCESSED_OUTPUT); a file or pipe gives FALSE.
#define ENABLE_PROCESSED_OUTPUT 0x0001
BOOL GetConsoleMode(HANDLE stream, DWORD* mode);
#endif // _WIN32
