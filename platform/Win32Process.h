// Identity of the running process and thread.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
#endif // _WIN32
