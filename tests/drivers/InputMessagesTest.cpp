// The input plug-in on Windows: the window's keyboard, character, pointer
// and wheel messages become the driver's key state and records. Messages are
// sent to a real window, as the system delivers them to its procedure.
#include "drivers/ctrldrv/InputDriver.h"

#include "framework/IListener.h"
#include "framework/plugins/KeyCodes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using Record = std::tuple<int, int, int, int>; // kind, a, b, c

class Recorder : public IListener<InputEvent> {
public:
    bool OnEvent(const InputEvent* e) override
    {
        records.emplace_back(e->kind, e->a, e->b, e->c);
        return false;
    }
    std::vector<Record> records;
};

LPARAM KeyLParam(unsigned scan, bool extended, bool down, bool repeat = false)
{
    return LPARAM(1 | scan << 16 | (extended ? 1u << 24 : 0) | (repeat || !down ? 1u << 30 : 0) |
                  (down ? 0 : 1u << 31));
}

class InputMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "InputMessagesTest";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "InputMessagesTest", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(input.Init(nullptr, window));
        input.AddListener(&recorder);
    }
    void TearDown() override
    {
        input.RemoveListener(&recorder);
        input.Shutdown();
        DestroyWindow(window);
        BYTE keys[256] = {};
        SetKeyboardState(keys);
    }
    void Key(UINT vk, unsigned scan, bool extended, bool down, bool repeat = false)
    {
        SendMessageA(window, down ? WM_KEYDOWN : WM_KEYUP, vk, KeyLParam(scan, extended, down, repeat));
    }

    HWND window = nullptr;
    InputDriver input;
    Recorder recorder;
};

} // namespace

TEST_F(InputMessages, KeysAreHeldPressedAndRecordedWithModifiers)
{
    BYTE keys[256] = {};
    keys[VK_SHIFT] = 0x80;
    keys[VK_CONTROL] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    Key(VK_LEFT, 0x4B, true, true);
    Key(VK_LEFT, 0x4B, true, true, true);
    EXPECT_TRUE(input.IsKeyDown(kKeyLeft));
    EXPECT_FALSE(input.IsKeyDown(kKeyPadLeft));
    Key(VK_LEFT, 0x4B, true, false);
    EXPECT_FALSE(input.IsKeyDown(kKeyLeft));
    input.Update(0.02f);
    EXPECT_TRUE(input.WasKeyPressed(kKeyLeft));
    input.Update(0.02f);
    EXPECT_FALSE(input.WasKeyPressed(kKeyLeft));
    // The repeat sends a key record but is no new press; arrows also come as
    // characters carrying their scan codes.
    const std::vector<Record> expected = {
        {kInputKeyDown, kKeyLeft, 0, 3},  {kInputCharacter, 0, 0, kKeyLeft}, {kInputKeyDown, kKeyLeft, 0, 3},
        {kInputCharacter, 0, 0, kKeyLeft}, {kInputKeyUp, kKeyLeft, 0, 3},
    };
    EXPECT_EQ(recorder.records, expected);
}

TEST_F(InputMessages, SystemKeysCountAndLosingTheFocusReleasesEverything)
{
    SendMessageA(window, WM_SYSKEYDOWN, VK_F11, KeyLParam(0x57, false, true) | (LPARAM(1) << 29));
    Key(VK_SHIFT, 0x36, false, true);
    EXPECT_TRUE(input.IsKeyDown(kKeyF11));
    EXPECT_TRUE(input.IsKeyDown(kKeyRightShift));
    EXPECT_TRUE(input.IsTabReversed());
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(input.IsKeyDown(kKeyF11));
    EXPECT_FALSE(input.IsTabReversed());
    // Keys without a code change nothing.
    recorder.records.clear();
    Key(0xFF, 0x7E, false, true);
    EXPECT_TRUE(recorder.records.empty());
}

TEST_F(InputMessages, CharactersPointerAndWheel)
{
    for (WPARAM c : {WPARAM('a'), WPARAM(8), WPARAM(13), WPARAM(27), WPARAM('Z')})
        SendMessageA(window, WM_CHAR, c, 1);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(41, 31));
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(500, 500));
    SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(500, 500));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(41, 31));
    // The window's client area is its drawing surface: no letterbox.
    const std::vector<Record> expected = {
        {kInputCharacter, 0, 0, 'a'},    {kInputCharacter, 0, 0, 'Z'},   {kInputPointerMoved, 30, 40, 0},
        {kInputPointerMoved, 31, 41, 1}, {kInputWheelForward, 31, 41, 0}, {kInputWheelBack, 31, 41, 0},
        {kInputPointerMoved, 31, 41, 0},
    };
    EXPECT_EQ(recorder.records, expected);
    int32_t position[2] = {};
    input.GetMousePosition(position);
    EXPECT_EQ(position[0], 41);
    EXPECT_EQ(position[1], 31);
}

TEST_F(InputMessages, ShutdownStopsReadingTheWindow)
{
    input.Shutdown();
    Key(VK_SPACE, 0x39, false, true);
    EXPECT_FALSE(input.IsKeyDown(kKeySpace));
    EXPECT_TRUE(recorder.records.empty());
    // The window itself still works.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 0);
}
