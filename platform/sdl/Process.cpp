/*
 * Answers the Win32 process and thread id calls with Linux ids.
 */
#include "platform/Win32Process.h"

#include <sys/syscall.h>
#include <unistd.h>

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}
