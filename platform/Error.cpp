/*
 * Keeps a last error code for each thread and passes formatted reports to one process-wide sink.
 */
#include "platform/Diagnostics.h"
#include "platform/Win32Error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
// Each thread starts at ERROR_SUCCESS and sees only codes set by itself.
thread_local DWORD lastError = ERROR_SUCCESS;
std::atomic<PlatformErrorSink> errorSink{nullptr};
} // namespace

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

void SetPlatformErrorSink(PlatformErrorSink sink)
{
    errorSink.store(sink);
}

bool ReportPlatformError(const char* format, ...)
{
    // A concurrent change cannot null this local copy.
    PlatformErrorSink sink = errorSink.load();
    if (sink == nullptr)
        return false;
    char line[kPlatformReportChars];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
    return true;
}
