/*
 * Formats printf-style reports in a stack buffer and passes them to one replaceable callback.
 */
#include "platform/Diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<PlatformErrorSink> errorSink{nullptr};
} // namespace

void SetPlatformErrorSink(PlatformErrorSink sink)
{
    errorSink.store(sink);
}

bool ReportPlatformError(const char* format, ...)
{
    // One load, so the pointer tested for null is the one called.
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
