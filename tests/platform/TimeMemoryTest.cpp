/*
 * Checks the stepped clock, the global and process heap calls and the building of command lines,
 * which do not depend on each other. The clock tests switch a process-wide clock on through a
 * scope object and compare the counter with the millisecond time. The memory tests follow one
 * block through locking, growing and freeing, then offer pointers that were never allocated. The
 * command line tests join arguments and take them apart again with a local splitter, so both
 * directions must agree.
 */
#include "platform/CommandLine.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Memory.h"
#include "platform/Win32Time.h"
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Switches the stepped clock off on every way out of a test, including the early return of a
// failed ASSERT. Left on, it would feed later tests a time that does not move by itself.
struct SteppedClockScope {
    SteppedClockScope() { EnableSteppedClock(true); }
    ~SteppedClockScope() { EnableSteppedClock(false); }
};

TEST(SteppedClock, DrivesCounterAndMillisecondsWithConstantFrequency)
{
    // Read before the stepped clock starts, so that the comparison at the end shows the switch did
    // not change the frequency.
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    SteppedClockScope clock;
    LARGE_INTEGER counter{};
    LARGE_INTEGER after{};

    SetSteppedClockSeconds(2.5);
    ASSERT_TRUE(QueryPerformanceCounter(&counter));
    EXPECT_DOUBLE_EQ(static_cast<double>(counter.QuadPart) / frequency.QuadPart, 2.5);
    EXPECT_EQ(timeGetTime(), 2500u);

    AdvanceSteppedClock(0.05);
    QueryPerformanceCounter(&after);
    EXPECT_DOUBLE_EQ(static_cast<double>(after.QuadPart - counter.QuadPart) / frequency.QuadPart, 0.05);

    Sleep(1000); // advances the stepped clock instead of waiting
    // 2500 ms set, 50 ms advanced and 1000 ms slept make 3550.
    EXPECT_EQ(timeGetTime(), 3550u);
    LARGE_INTEGER same{};
    QueryPerformanceFrequency(&same);
    EXPECT_EQ(same.QuadPart, frequency.QuadPart);
}

TEST(SteppedClock, RealClockNeverGoesBackwards)
{
    LARGE_INTEGER a{};
    LARGE_INTEGER b{};
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b.QuadPart, a.QuadPart);
    EXPECT_GT(a.QuadPart, 0);
}

TEST(GlobalMemory, BlocksKeepSizeLockCountAndContents)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 100u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // Four bytes include the terminating null, which the string comparison after the reallocation
    // relies on.
    std::memcpy(bytes, "abc", 4);
    // The second lock raises the count to 2. GlobalUnlock reports whether locks remain, so the
    // first call is true and the second, which reaches 0, is false without being an error.
    EXPECT_NE(GlobalLock(block), nullptr);
    EXPECT_TRUE(GlobalUnlock(block)) << "one lock left";
    EXPECT_FALSE(GlobalUnlock(block)) << "no lock left";

    // The block may move, so only the returned handle is used from here on.
    HGLOBAL bigger = GlobalReAlloc(block, 5000, GMEM_ZEROINIT);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(GlobalSize(bigger), 5000u);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(bigger)), "abc");
    // Reads through the handle itself, so a handle must be the address of the contents here. Byte
    // 4999 lies in the grown part, which GMEM_ZEROINIT has to clear.
    EXPECT_EQ(static_cast<unsigned char*>(bigger)[4999], 0);
    GlobalUnlock(bigger);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(bigger), nullptr);
}

TEST(GlobalMemory, ForeignPointersAreRefused)
{
    alignas(16) char notABlock[64] = {};
    // The pointer is aligned like a real block and has 32 bytes of the array in front of it, so a
    // look at the bytes just before it stays inside memory the test owns.
    EXPECT_EQ(GlobalFree(notABlock + 32), notABlock + 32);
    EXPECT_EQ(GlobalSize(notABlock + 32), 0u);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);

    void* node = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<char*>(node)[15], 0);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, node));
}

// Splits a command line the way the application does: a double quote starts
// an argument that runs to the next double quote; blanks separate others.
std::vector<std::string> SplitLikeTheApplication(const std::string& line)
{
    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // Without a closing quote the rest of the line is the argument. An empty pair of
            // quotes pushes an empty string, the only way to get an empty argument.
            arguments.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            current.clear();
            if (end == std::string::npos)
                return arguments;
            // The loop's increment then steps past the closing quote.
            i = end;
        } else if (line[i] == ' ') {
            // Runs of blanks add nothing, because an empty current argument is skipped.
            if (!current.empty())
                arguments.push_back(current);
            current.clear();
        } else {
            current += line[i];
        }
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

TEST(CommandLine, JoinedArgumentsSplitBackUnchanged)
{
    // None of the arguments contains a double quote, since the splitter knows no escapes. The tab
    // passes because only blanks separate.
    const std::vector<std::vector<std::string>> cases = {
        {"/opt/quorrel/quorrel"}, {"quorrel", "-road", "12"}, {"/home/a b/quorrel", "two words", "", "x"},
        {"quorrel", "", ""},      {"quorrel", "tab\there"},
    };
    for (const auto& arguments : cases) {
        std::string line = JoinCommandLine(arguments);
        EXPECT_EQ(SplitLikeTheApplication(line), arguments) << line;
    }
}

TEST(CommandLine, InnerQuotesAndTrailingBackslashesAreEscaped)
{
    // An argument without blanks stays unquoted and keeps its single trailing backslash. In a
    // quoted one that backslash is doubled, as otherwise it would escape the closing quote.
    EXPECT_EQ(JoinCommandLine({"say", "a \"b\"", "c:\\dir\\"}), "say \"a \\\"b\\\"\" c:\\dir\\");
    EXPECT_EQ(JoinCommandLine({"a b\\"}), "\"a b\\\\\"");
    EXPECT_EQ(JoinCommandLine({}), "");
}

TEST(CommandLine, GetCommandLineNamesThisProgramFirst)
{
    std::string line = GetCommandLineA();
    std::vector<std::string> arguments = SplitLikeTheApplication(line);
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find("test-platform"), std::string::npos) << line;
}

} // namespace
