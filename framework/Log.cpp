#include "framework/Log.h"

#include "platform/Diagnostics.h"
#include "platform/Win32Window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Bit 1 warnings, 2 errors, 8 plain messages; set to 11 on first use.
int g_channelMask = 0;

constexpr int kWarnings = 1;
constexpr int kErrors = 2;
constexpr int kMessages = 8;
constexpr size_t kBufferSize = 5000;

LogCapture g_capture = nullptr;
void* g_captureContext = nullptr;

bool Emit(int channel, const char* prefix, char* buffer, const char* format, va_list args)
{
    if (g_channelMask == 0)
        g_channelMask = 11;
    if ((g_channelMask & channel) == 0)
        return false;
    vsnprintf(buffer, kBufferSize, format, args);
    // The line: prefix, text, line feed. The prefix and the feed come on top
    // of the buffer's text, which is already cut at 4999 characters.
    char line[kBufferSize + 16];
    snprintf(line, sizeof line, "%s%s\n", prefix, buffer);
    if (g_capture != nullptr)
        g_capture(line, g_captureContext);
    return SendToViewer("Mirrlog V2", line, 0, nullptr);
}

// The platform's failure reports become error lines of this log, from the
// moment the library is loaded.
void WritePlatformError(const char* line)
{
    LogError("%s", line);
}

const bool g_platformSinkInstalled = (SetPlatformErrorSink(&WritePlatformError), true);

} // namespace

bool Log(const char* format, ...)
{
    static char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    bool sent = Emit(kMessages, "", buffer, format, args);
    va_end(args);
    return sent;
}

bool LogWarning(const char* format, ...)
{
    static char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    bool sent = Emit(kWarnings, "[Warning]", buffer, format, args);
    va_end(args);
    return sent;
}

bool LogError(const char* format, ...)
{
    static char buffer[kBufferSize];
    va_list args;
    va_start(args, format);
    bool sent = Emit(kErrors, "[Error]", buffer, format, args);
    va_end(args);
    return sent;
}

void SetLogCapture(LogCapture capture, void* context)
{
    g_capture = capture;
    g_captureContext = context;
}

bool SendToViewer(const char* title, const char* text, unsigned long wParam, const char* windowClass)
{
    if (title == nullptr)
        return false;
    HWND window = FindWindowA(windowClass, title);
    if (window == nullptr)
        return false;
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(strlen(text) + 1);
    data.lpData = const_cast<char*>(text);
    // A viewer that stopped answering must not stop the program with it.
    DWORD_PTR answer = 0;
    return SendMessageTimeoutA(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data),
                               SMTO_BLOCK | SMTO_ABORTIFHUNG, kViewerAnswerMilliseconds, &answer) != 0;
}
