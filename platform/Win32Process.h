// Identity of the running process and thread.
#pragma once

#include "platform/Win32Types.h"

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
