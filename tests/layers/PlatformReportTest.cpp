// The platform writes no log of its own: its failure reports reach the
// framework's log through the sink the log installs when the library loads.
#include "framework/Log.h"
#include "platform/Diagnostics.h"
#include "platform/UserFolders.h"
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PlatformReportTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogCapture(&PlatformReportTest::Collect, &lines); }
    void TearDown() override { SetLogCapture(nullptr, nullptr); }

    static void Collect(const char* line, void* self) { static_cast<std::vector<std::string>*>(self)->push_back(line); }

    std::vector<std::string> lines;
};

TEST_F(PlatformReportTest, AFailedPlatformCallWritesAnErrorLine)
{
    EXPECT_FALSE(MakeUserFolder("relative/folder"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Error]Cannot create the folder \"relative/folder\": not an absolute path\n");

#ifndef _WIN32
    // The system calls the platform supplies on Linux report their failures
    // too; on Windows they are the system's own.
    lines.clear();
    HWND window = CreateWindowExA(0, "NoSuchWindowClass", "", 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Error]Platform: CreateWindowExA: class NoSuchWindowClass is not registered\n");
#endif
}

TEST_F(PlatformReportTest, AReportIsFormattedAndCutLikeALogLine)
{
    EXPECT_TRUE(ReportPlatformError("Platform: %s %d", "code", 42));
    std::string longText(2 * kPlatformReportChars, 'x');
    EXPECT_TRUE(ReportPlatformError("%s", longText.c_str()));

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Error]Platform: code 42\n");
    EXPECT_EQ(lines[1], "[Error]" + std::string(kPlatformReportChars - 1, 'x') + "\n");
}

} // namespace
