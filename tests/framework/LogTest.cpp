#include "framework/Log.h"

#include <gtest/gtest.h>

TEST(Log, WithoutViewerEveryChannelReportsFalse)
{
    EXPECT_FALSE(Log("plain %d", 1));
    EXPECT_FALSE(LogWarning("warning %s", "x"));
    EXPECT_FALSE(LogError("Asset %s is still allocated!", "a"));
    EXPECT_FALSE(SendToViewer(nullptr, "text", 0, nullptr));
}

#include "LogCapture.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Log, LinesCarryTheirChannelPrefixAndOneMoreLineFeed)
{
    ScopedLogCapture log;
    LogError("Asset %s is still allocated!", "a");
    LogWarning("w%d", 2);
    Log("plain\n");
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "[Error]Asset a is still allocated!\n");
    EXPECT_EQ(log.Lines()[0].size(), 35u);
    EXPECT_EQ(log.Lines()[1], "[Warning]w2\n");
    EXPECT_EQ(log.Lines()[2], "plain\n\n");
}

TEST(Log, LongTextIsCutAtTheBuffer)
{
    ScopedLogCapture log;
    std::string longText(20000, 'x');
    LogWarning("%s", longText.c_str());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "[Warning]" + std::string(4999, 'x') + "\n");
}

namespace {

// Standard error of the process, caught into a file while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        if (m_file != nullptr)
            dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written, from the line that starts with first on.
    std::string From(const std::string& first) const
    {
        std::fflush(stderr);
        std::string text;
        if (m_file == nullptr)
            return text;
        std::rewind(m_file);
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, m_file)) > 0)
            text.append(chunk, got);
        size_t at = text.find(first);
        return at == std::string::npos ? std::string() : text.substr(at);
    }

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

size_t LineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The test clock, at a time of its own for every test: the seconds of the
// rate limit never carry over from one test to the next.
struct SteppedClockOn {
    SteppedClockOn()
    {
        static double start = 5000.0;
        EnableSteppedClock(true);
        SetSteppedClockSeconds(start);
        start += 100.0;
    }
    ~SteppedClockOn() { EnableSteppedClock(false); }
};

} // namespace

// Without a viewer, warnings and errors reach standard error: one line each,
// control bytes replaced. Plain messages stay quiet.
TEST(Log, WithoutViewerWarningsAndErrorsGoToStandardError)
{
    SteppedClockOn clock;
    StandardErrorCapture errors;
    AdvanceSteppedClock(2.0);
    EXPECT_FALSE(LogWarning("mark one: %s", "bad\nname\x1b[31m\x7f"));
    EXPECT_FALSE(Log("plain message"));
    EXPECT_FALSE(LogError("no data folder\n"));
    EXPECT_EQ(errors.From("[Warning]mark one"),
              "[Warning]mark one: bad?name?[31m?\n"
              "[Error]no data folder\n");
}

// A flood of lines within a second: the first ones are written, the rest
// counted, and the count said with the first line of the next second.
TEST(Log, StandardErrorIsRateLimited)
{
    SteppedClockOn clock;
    StandardErrorCapture errors;
    AdvanceSteppedClock(2.0);
    for (int i = 0; i < 100; ++i)
        LogWarning("flood %d", i);
    std::string written = errors.From("[Warning]flood 0\n");
    EXPECT_EQ(LineCount(written), kStandardErrorLinesPerSecond);
    EXPECT_EQ(written.find("flood " + std::to_string(kStandardErrorLinesPerSecond)), std::string::npos);

    AdvanceSteppedClock(0.5);
    LogError("still flooding");
    EXPECT_EQ(LineCount(errors.From("[Warning]flood 0\n")), kStandardErrorLinesPerSecond);
    AdvanceSteppedClock(0.6);
    LogError("after the flood");
    EXPECT_NE(errors.From("[Warning]flood 0\n")
                  .find("\n... " + std::to_string(101 - kStandardErrorLinesPerSecond) +
                        " lines suppressed\n[Error]after the flood\n"),
              std::string::npos)
        << errors.From("[Warning]flood 0");
}

namespace {

std::vector<std::string> g_viewerLines;

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        g_viewerLines.emplace_back(static_cast<const char*>(data->lpData));
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// With a viewer running, the lines go to it alone.
TEST(Log, WithViewerNothingGoesToStandardError)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ViewerProc;
    windowClass.lpszClassName = "LogTestViewer";
    RegisterClassA(&windowClass);
    HWND viewer = CreateWindowExA(0, "LogTestViewer", "Mirrlog V2", 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(viewer, nullptr);
    g_viewerLines.clear();
    {
        SteppedClockOn clock;
        StandardErrorCapture errors;
        AdvanceSteppedClock(2.0);
        EXPECT_TRUE(LogWarning("to the viewer"));
        EXPECT_TRUE(LogError("to the viewer too"));
        EXPECT_EQ(errors.From("[Warning]to the viewer"), "");
        EXPECT_EQ(errors.From("[Error]to the viewer"), "");
    }
    DestroyWindow(viewer);
    UnregisterClassA("LogTestViewer", nullptr);
    EXPECT_EQ(g_viewerLines, (std::vector<std::string>{"[Warning]to the viewer\n", "[Error]to the viewer too\n"}));
}
