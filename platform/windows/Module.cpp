/*
 * Puts the calling thread's last Win32 error into words, so it must be called before another call
 * replaces that error.
 */
#include "platform/Win32Module.h"

#include <cstdio>
#include <cstring>

const char* GetModuleLoadError()
{
    // The result points here: the next failure described on the same thread overwrites it.
    thread_local char text[512];
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        return "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    if (length == 0) {
        snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
        return text;
    }
    // The system ends its messages with a line break.
    size_t end = std::strlen(text);
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' '))
        text[--end] = '\0';
    return text;
}
