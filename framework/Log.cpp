#include "framework/Log.h"

#include "platform/Diagnostics.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Bit 1 warnings, 2 errors, 8 plain messages; set to 11 on first use.
int g_channelMask = 0;

constexpr int kWarnings = 1;
constexpr int kErrors = 2;
constexpr int kMessages = 8;
constexpr size_t kBufferSize = 5000;

LogCapture g_capture = nullptr;
void* g_captureContext = nullptr;

LogCapture g_errorSink = nullptr;
void* g_errorSinkContext = nullptr;
std::thread::id g_errorSinkThread;

// The line as one line of text: the line feeds at its end cut off, every
// other control byte (and DEL) replaced, so that a line read from a bad file
// can neither split itself nor drive a terminal.
void MakeOneLine(const char* line, char* out, size_t outSize)
{
    size_t length = strnlen(line, outSize - 1);
    while (length > 0 && line[length - 1] == '\n')
        --length;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        out[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    out[length] = 0;
}

// Warnings and errors that reach no viewer go to standard error, at most
// kStandardErrorLinesPerSecond in a second: a file that makes a warning per
// byte cannot flood it. The lines held back are counted and the count is
// said once the second is over (or when the program ends).
class StandardErrorLines {
public:
    ~StandardErrorLines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SaySuppressed();
    }

    void Write(const char* line)
    {
        char shown[kBufferSize + 16];
        MakeOneLine(line, shown, sizeof shown);
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint32_t now = ClockMilliseconds();
        if (!m_started || now - m_secondStart >= 1000) {
            SaySuppressed();
            m_started = true;
            m_secondStart = now;
            m_written = 0;
        }
        if (m_written == kStandardErrorLinesPerSecond) {
            ++m_suppressed;
            return;
        }
        ++m_written;
        std::fprintf(stderr, "%s\n", shown);
    }

private:
    void SaySuppressed()
    {
        if (m_suppressed > 0)
            std::fprintf(stderr, "... %lu lines suppressed\n", m_suppressed);
        m_suppressed = 0;
    }

    std::mutex m_mutex;
    bool m_started = false;
    uint32_t m_secondStart = 0;
    unsigned m_written = 0;
    unsigned long m_suppressed = 0;
};

StandardErrorLines g_standardError;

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
    if (channel == kErrors && g_errorSink != nullptr && std::this_thread::get_id() == g_errorSinkThread) {
        char shown[sizeof line];
        MakeOneLine(line, shown, sizeof shown);
        g_errorSink(shown, g_errorSinkContext);
    }
    const bool sent = SendToViewer("Mirrlog V2", line, 0, nullptr);
    if (!sent && channel != kMessages)
        g_standardError.Write(line);
    return sent;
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

void SetLogErrorSink(LogCapture sink, void* context)
{
    g_errorSink = sink;
    g_errorSinkContext = context;
    g_errorSinkThread = std::this_thread::get_id();
}

void* GetLogErrorSinkContext()
{
    return g_errorSink != nullptr ? g_errorSinkContext : nullptr;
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
