// The input plug-in on Windows: the window's keyboard, character, pointer
// and wheel messages become the driver's key state and records. Messages are
// sent to a real window, as the system delivers them to its procedure.
#include "drivers/ctrldrv/InputDriver.h"
#include "drivers/ctrldrv/WindowMessageInputSource.h"
#include "platform/Win32Error.h"
#include "platform/Win32Window.h"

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
        {kInputKeyDown, kKeyLeft, 0, 3},
        {kInputCharacter, 0, 0, kKeyLeft | kInputNavigationKey},
        {kInputKeyDown, kKeyLeft, 0, 3},
        {kInputCharacter, 0, 0, kKeyLeft | kInputNavigationKey},
        {kInputKeyUp, kKeyLeft, 0, 3},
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

// A window of UTF-16 characters: each becomes its Windows-1252 byte, and
// one without a byte is dropped.
TEST(InputMessagesUnicode, CharactersBecomeWindows1252Bytes)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"InputMessagesUnicodeTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"InputMessagesUnicodeTest", L"", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindowUnicode(window));
    InputDriver input;
    Recorder recorder;
    ASSERT_TRUE(input.Init(nullptr, window));
    input.AddListener(&recorder);
    for (wchar_t c : {L'e', wchar_t(0x00CB), wchar_t(0x20AC), wchar_t(0x0416)})
        SendMessageW(window, WM_CHAR, c, 1);
    const std::vector<Record> expected = {
        {kInputCharacter, 0, 0, 'e'}, {kInputCharacter, 0, 0, 0xCB}, {kInputCharacter, 0, 0, 0x80}};
    EXPECT_EQ(recorder.records, expected);
    input.RemoveListener(&recorder);
    input.Shutdown();
    DestroyWindow(window);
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

namespace {

// Pads as the test sets them, read in XInputGetState's place.
struct FakePads {
    bool connected[WindowMessageInputSource::kPads] = {};
    XINPUT_GAMEPAD state[WindowMessageInputSource::kPads] = {};
    int reads = 0;
};
FakePads g_pads;

DWORD WINAPI ReadFakePad(DWORD index, XINPUT_STATE* state)
{
    ++g_pads.reads;
    if (index >= WindowMessageInputSource::kPads || !g_pads.connected[index])
        return ERROR_DEVICE_NOT_CONNECTED;
    state->Gamepad = g_pads.state[index];
    return ERROR_SUCCESS;
}

} // namespace

// Pads press the keys the Linux plug-in's controllers press: the D-pad and
// the left stick (past the dead zone, XInput's y growing upwards) the
// arrows, A Space, B Enter, Start P, Back Escape; a key held by the D-pad
// and the stick stays down until both let go; a pulled pad lets go of all.
TEST(InputPads, ButtonsAndStickPressKeysAndUnpluggingReleasesThem)
{
    g_pads = FakePads{};
    g_pads.connected[0] = true;
    InputDriver driver;
    WindowMessageInputSource source(&ReadFakePad);
    ASSERT_TRUE(source.Start(&driver, nullptr));
    EXPECT_EQ(source.ControllerCount(), 1u);

    const std::pair<WORD, int> buttons[] = {
        {XINPUT_GAMEPAD_DPAD_LEFT, kKeyLeft}, {XINPUT_GAMEPAD_DPAD_RIGHT, kKeyRight},
        {XINPUT_GAMEPAD_DPAD_UP, kKeyUp},     {XINPUT_GAMEPAD_DPAD_DOWN, kKeyDown},
        {XINPUT_GAMEPAD_A, kKeySpace},        {XINPUT_GAMEPAD_B, kKeyEnter},
        {XINPUT_GAMEPAD_START, kKeyP},        {XINPUT_GAMEPAD_BACK, kKeyEscape},
    };
    for (const auto& [bit, key] : buttons) {
        SCOPED_TRACE(key);
        g_pads.state[0].wButtons = bit;
        source.Poll(0.02f);
        EXPECT_TRUE(driver.IsKeyDown(key));
        g_pads.state[0].wButtons = 0;
        source.Poll(0.02f);
        EXPECT_FALSE(driver.IsKeyDown(key));
    }
    g_pads.state[0].wButtons = XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y;
    source.Poll(0.02f);
    for (int key = 1; key < 256; ++key)
        EXPECT_FALSE(driver.IsKeyDown(key)) << key;

    const int past = InputDriver::kStickDeadZone + 1;
    g_pads.state[0].sThumbLY = SHORT(past);
    source.Poll(0.02f);
    EXPECT_TRUE(driver.IsKeyDown(kKeyUp));
    EXPECT_FALSE(driver.IsKeyDown(kKeyDown));
    g_pads.state[0].sThumbLY = SHORT(InputDriver::kStickDeadZone);
    source.Poll(0.02f);
    EXPECT_FALSE(driver.IsKeyDown(kKeyUp));
    g_pads.state[0].sThumbLY = SHORT(-past);
    g_pads.state[0].sThumbLX = SHORT(-past);
    g_pads.state[0].wButtons = XINPUT_GAMEPAD_DPAD_LEFT;
    source.Poll(0.02f);
    EXPECT_TRUE(driver.IsKeyDown(kKeyDown));
    EXPECT_TRUE(driver.IsKeyDown(kKeyLeft));
    g_pads.state[0].wButtons = 0;
    source.Poll(0.02f);
    EXPECT_TRUE(driver.IsKeyDown(kKeyLeft)); // the stick still holds it

    g_pads.connected[0] = false;
    source.Poll(0.02f);
    EXPECT_EQ(source.ControllerCount(), 0u);
    EXPECT_FALSE(driver.IsKeyDown(kKeyLeft));
    EXPECT_FALSE(driver.IsKeyDown(kKeyDown));
    source.Stop();
}

// Empty slots are asked once a second, not at every update; a pad found
// there counts from then on.
TEST(InputPads, EmptySlotsAreSearchedOnceASecond)
{
    g_pads = FakePads{};
    InputDriver driver;
    WindowMessageInputSource source(&ReadFakePad);
    ASSERT_TRUE(source.Start(&driver, nullptr));
    EXPECT_EQ(g_pads.reads, WindowMessageInputSource::kPads);
    g_pads.connected[2] = true;
    g_pads.reads = 0;
    source.Poll(0.5f);
    EXPECT_EQ(g_pads.reads, 0);
    EXPECT_EQ(source.ControllerCount(), 0u);
    source.Poll(0.5f);
    EXPECT_EQ(g_pads.reads, WindowMessageInputSource::kPads);
    EXPECT_EQ(source.ControllerCount(), 1u);
    g_pads.reads = 0;
    source.Poll(0.1f);
    EXPECT_EQ(g_pads.reads, 1); // only the connected pad
    source.Stop();
}
