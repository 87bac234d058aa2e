// The additions of the platform layer on Windows: user folders and the
// replacing write, the program's clock, presentation through GDI, typed keys,
// text encoding and the module error text.
#include "platform/InputInjection.h"
#include "platform/Presentation.h"
#include "platform/SteppedClock.h"
#include "platform/TextEncoding.h"
#include "platform/UserFolders.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"
#include "support/ScopedVariable.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = ScratchDir::Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The directory iterator gives no fixed order, so callers compare a single name or count matches.
std::vector<std::string> FileNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Installed through SetReplaceHook. Returning false makes WriteFileReplacing give up after the
// temporary file is written and before it takes the old file's place.
bool StopBeforeRename(const char*)
{
    return false;
}

// A borderless window of the given client size, for the presentation tests.
class PlainWindow {
public:
    // A popup window has no frame or title bar, so the width and height given here are also those
    // of the client area. If creation fails the handle stays null, which is why the tests assert
    // on Get() before using it.
    PlainWindow(int width, int height)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "VarnekPlainWindow";
        RegisterClassA(&windowClass); // fails harmlessly when registered already
        m_window = CreateWindowExA(0, windowClass.lpszClassName, "plain", WS_POPUP, 0, 0, width, height, nullptr,
                                   nullptr, windowClass.hInstance, nullptr);
    }
    ~PlainWindow()
    {
        if (m_window != nullptr)
            DestroyWindow(m_window);
    }
    // The window is destroyed with this object, so the handle must not be used after it.
    HWND Get() const { return m_window; }

private:
    HWND m_window = nullptr;
};

} // namespace

TEST(WindowsUserFolders, DataAndSettingsLiveUnderAppData)
{
    ScratchDir dir;
    const std::string appData = dir.File("roaming");
    ScopedVariable variable("APPDATA", appData.c_str());
    // The name is passed in lower case and comes back as a capitalised folder name. Data and
    // settings share one folder here, and a null name gives the folder above it.
    EXPECT_EQ(UserFolderPath(UserFolder::Data, "quorrel"), appData + "\\Quorrel");
    EXPECT_EQ(UserFolderPath(UserFolder::Config, "quorrel"), appData + "\\Quorrel");
    EXPECT_EQ(UserFolderPath(UserFolder::Data, nullptr), appData);
    // A relative value is not taken; the shell's own folder is.
    ScopedVariable relative("APPDATA", "roaming");
    const std::string fallback = UserFolderPath(UserFolder::Data, "quorrel");
    EXPECT_NE(fallback, "roaming\\Quorrel");
    EXPECT_FALSE(fallback.empty());
}

TEST(WindowsUserFolders, MakeUserFolderMakesTheParentsAndRefusesAFileInTheWay)
{
    ScratchDir dir;
    // Mixes both separators on purpose: the path has to be split at the backslash and at the slash
    // for all three levels to be made.
    const std::string nested = dir.File("a") + "\\b/c";
    EXPECT_TRUE(MakeUserFolder(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(MakeUserFolder(nested)); // there already
    dir.Put("file", std::string("x"));
    // An existing folder counts as success, but a plain file of that name does not.
    EXPECT_FALSE(MakeUserFolder(dir.File("file")));
    EXPECT_FALSE(MakeUserFolder("relative\\folder"));
}

TEST(WindowsUserFolders, WriteFileReplacingSwapsTheWholeFile)
{
    ScratchDir dir;
    const std::string path = dir.File("best.txt");
    // The old text is longer than the new one, so writing over it in place without truncating
    // would leave a visible tail.
    dir.Put("best.txt", std::string("old contents, longer than the new"));
    ASSERT_TRUE(WriteFileReplacing(path, "new", 3));
    EXPECT_EQ(ReadText(path), "new");
    // The folder must hold nothing but the target: a finished write leaves no temporary file
    // behind.
    EXPECT_EQ(FileNames(dir.File("")), std::vector<std::string>{"best.txt"});

    // Stopped between the write and the rename, as a crash would: the old
    // file stays and the temporary one is recognised as such.
    SetReplaceHook(StopBeforeRename);
    EXPECT_FALSE(WriteFileReplacing(path, "newer", 5));
    // The hook stays set until it is cleared, and every later replacing write in this process
    // would be stopped by it.
    SetReplaceHook(nullptr);
    EXPECT_EQ(ReadText(path), "new");
    int temporaries = 0;
    for (const std::string& name : FileNames(dir.File("")))
        temporaries += IsReplaceTemporary(name) ? 1 : 0;
    EXPECT_EQ(temporaries, 1);
    EXPECT_FALSE(IsReplaceTemporary("best.txt"));

    // The folder is not created on the way, so the write fails. The next path ends in a separator
    // and names no file.
    EXPECT_FALSE(WriteFileReplacing(dir.File("missing") + "\\best.txt", "x", 1));
    EXPECT_FALSE(WriteFileReplacing(dir.File("") + "\\", "x", 1));
}

TEST(WindowsClock, TheSteppedClockDrivesTheProgramsClock)
{
    EnableSteppedClock(true);
    SetSteppedClockSeconds(2.5);
    // The counter runs in nanoseconds: 2.5 seconds are 2,500,000,000, or 2500 milliseconds.
    EXPECT_EQ(ClockCounter(), 2500000000);
    EXPECT_EQ(ClockMilliseconds(), 2500u);
    ClockSleep(1000); // advances instead of waiting
    EXPECT_EQ(ClockMilliseconds(), 3500u);
    // Has to be switched off before the checks below, which read the system's clock, and so that
    // later tests don't run on stepped time.
    EnableSteppedClock(false);
    // The system's clock never runs backwards.
    const int64_t first = ClockCounter();
    EXPECT_GE(ClockCounter(), first);
    EXPECT_GT(first, 0);
}

TEST(WindowsPresentation, FramesAreKeptAndPointerPositionsMapThroughTheLetterbox)
{
    PlainWindow window(8, 2);
    ASSERT_NE(window.Get(), nullptr);
    // The fifth value of each row, 0xAA and 0xBB, is padding. It must not turn up in the pixels
    // read back, which are packed to a width of 4.
    const uint32_t frame[] = {1, 2, 3, 4, 0xAA, 5, 6, 7, 8, 0xBB}; // 4 x 2, rows 5 apart
    ASSERT_TRUE(PresentFrame(window.Get(), frame, 4, 2, 5));
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadSurfacePixels(window.Get(), pixels, width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // 4 x 2 in 8 x 2: the picture is 4 wide, 2 from the left.
    int x = -1;
    int y = -1;
    // The height limits the scale to 1, so a window x of 2 maps to 2 - 2 = 0 and 5 maps to 5 - 2 =
    // 3.
    EXPECT_TRUE(WindowToSurface(window.Get(), 2, 0, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(WindowToSurface(window.Get(), 5, 1, &x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);
    // A point on a bar returns false but still sets the nearest picture position: x = 1 would be
    // -1 and becomes 0, x = 7 would be 5 and becomes 3.
    EXPECT_FALSE(WindowToSurface(window.Get(), 1, 0, &x, &y)); // on the bar
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(WindowToSurface(window.Get(), 7, 1, &x, &y));
    EXPECT_EQ(x, 3);

    EXPECT_FALSE(PresentFrame(window.Get(), frame, 4, 2, 3)); // pitch below the width
    EXPECT_FALSE(PresentFrame(nullptr, frame, 4, 2, 4));
}

TEST(WindowsInput, TypedKeysArriveAsKeyboardMessagesWithScanCodes)
{
    PlainWindow window(8, 8);
    ASSERT_NE(window.Get(), nullptr);
    EXPECT_TRUE(IsKeyName("Left"));
    // Names are matched without regard to case: the table below uses "Space" for the same key.
    EXPECT_TRUE(IsKeyName("space"));
    EXPECT_TRUE(IsKeyName("P"));
    EXPECT_FALSE(IsKeyName("NoSuchKey"));
    // An unknown name must post nothing either, or the first case below would take that message
    // off the queue instead of its own.
    EXPECT_FALSE(InjectKey(window.Get(), "NoSuchKey", true));

    struct Case {
        const char* name;
        bool down;
        UINT message;
        WPARAM virtualKey;
        unsigned scanCode;
        bool extended;
    };
    // The order matters, because the held Alt key carries over from case to case. While Left Alt
    // is down, Return arrives as WM_SYSKEYDOWN; once Alt is released, letting go of Return is an
    // ordinary WM_KEYUP.
    const Case cases[] = {
        {"Left", true, WM_KEYDOWN, VK_LEFT, 0x4B, true},   {"Left", false, WM_KEYUP, VK_LEFT, 0x4B, true},
        {"Space", true, WM_KEYDOWN, VK_SPACE, 0x39, false}, {"F3", true, WM_KEYDOWN, VK_F3, 0x3D, false},
        {"Escape", true, WM_KEYDOWN, VK_ESCAPE, 0x01, false}, {"P", true, WM_KEYDOWN, 'P', 0x19, false},
        {"Left Alt", true, WM_SYSKEYDOWN, VK_MENU, 0x38, false}, {"Return", true, WM_SYSKEYDOWN, VK_RETURN, 0x1C, false},
        {"Left Alt", false, WM_SYSKEYUP, VK_MENU, 0x38, false}, {"Return", false, WM_KEYUP, VK_RETURN, 0x1C, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(InjectKey(window.Get(), c.name, c.down)) << c.name;
        MSG message{};
        // Removes the message, so each case sees only the one it injected itself.
        ASSERT_TRUE(PeekMessageA(&message, window.Get(), 0, 0, PM_REMOVE)) << c.name;
        EXPECT_EQ(message.message, c.message) << c.name;
        EXPECT_EQ(message.wParam, c.virtualKey) << c.name;
        // In a key message's lParam, bits 16 to 23 hold the scan code, bit 24 marks an extended
        // key such as the arrows, and bit 31 is set on release.
        EXPECT_EQ((message.lParam >> 16) & 0xFF, static_cast<LPARAM>(c.scanCode)) << c.name;
        EXPECT_EQ(((message.lParam >> 24) & 1) != 0, c.extended) << c.name;
        EXPECT_EQ(((message.lParam >> 31) & 1) != 0, !c.down) << c.name;
    }

    ASSERT_TRUE(InjectText(window.Get(), "a\xC3\xA9"));
    std::string typed;
    MSG message{};
    // The filter takes character messages only. The two UTF-8 bytes C3 A9 must arrive as one
    // character, E9, not as two.
    while (PeekMessageA(&message, window.Get(), WM_CHAR, WM_CHAR, PM_REMOVE))
        typed += static_cast<char>(message.wParam);
    EXPECT_EQ(typed, "a\xE9");
}

TEST(WindowsText, Utf8BecomesWindows1252AndWhatHasNoByteIsDropped)
{
    EXPECT_EQ(Utf8ToWindows1252("abc"), "abc");
    // Two and three bytes of UTF-8 shrink to one byte each; the euro sign is 0x80 in Windows-1252.
    EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80"); // é €
    // The character disappears entirely, with no question mark in its place.
    EXPECT_EQ(Utf8ToWindows1252("a\xE6\x97\xA5z"), "az");            // 日 has no byte
    EXPECT_EQ(Utf8ToWindows1252(nullptr), "");
}

TEST(WindowsModules, AFailedLoadIsExplainedInTheSystemsWords)
{
    // The load has to fail first, as the text describes the most recent failure.
    HMODULE module = LoadLibraryA("varnek-no-such-module.dll");
    EXPECT_EQ(module, nullptr);
    const std::string reason = GetModuleLoadError();
    EXPECT_FALSE(reason.empty());
    // System messages normally end in a line break, which has to be cut off so that the text fits
    // inside a longer line.
    EXPECT_NE(reason.back(), '\n');
}
