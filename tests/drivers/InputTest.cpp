/*
 * Checks how the input driver turns SDL events into key state and listener records. The fixture
 * opens a real window, starts the driver on it and attaches a recorder; small helpers build events
 * by hand and push them into SDL. The tests read the records and held keys straight after a push,
 * with no update between, whereas the pressed-since queries change only at an update or a fixed
 * step. Controller tests go through a virtual SDL joystick instead, and the last one carries the
 * input on into the play state.
 */
#include "drivers/ctrldrv/InputDriver.h"
#include "drivers/ctrldrv/ScanCodes.h"

#include "framework/IEnvironment.h"
#include "framework/IListener.h"
#include "game/play/Egg.h"
#include "game/states/GSGame.h"
#include "game/GameServices.h"
#include "platform/InputInjection.h"
#include "platform/Presentation.h"
#include "platform/Win32Window.h"
#include "support/ScratchHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Record = std::tuple<int, int, int, int>; // kind, a, b, c

// Keeps the four fields of each event in order of arrival, so that a test can compare a whole
// sequence at once, missing and surplus records included.
class Recorder : public IListener<InputEvent> {
public:
    bool OnEvent(const InputEvent* e) override
    {
        records.emplace_back(e->kind, e->a, e->b, e->c);
        return false;
    }
    std::vector<Record> records;
};

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ScanCodes, PhysicalKeysGiveTheirScanCodes)
{
    // A key of the extended block has the code of its plain twin plus 128: Enter is 28 and the
    // keypad's Enter 28 + 128 = 156, Num Lock 69 and Pause 197. Code 0 means that the key has
    // none; SDL_NUM_SCANCODES, one past SDL's last scancode, must give 0 too.
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_P, 25},
        {SDL_SCANCODE_N, 49},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F3, 61},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_NUMLOCKCLEAR, 69},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_AUDIOMUTE, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeFromSdl(c.first), c.second) << c.first;
}

// Gives each test a fresh window, driver and recorder. The window is 320 x 240, the size of the
// picture, so pointer positions map one to one until a test resizes it.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "InputTest";
        // TearDown leaves the class registered, so later tests register the same name again. The
        // result goes unchecked; the assertion on the created window decides.
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "InputTest", "", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The helpers stamp this id on their events, which ties them to this window.
        sdlId = SDL_GetWindowID(GetSdlWindow(window));
        ASSERT_TRUE(input.Init(GetEnvironment(), window));
        input.AddListener(&recorder);
    }
    void TearDown() override
    {
        input.RemoveListener(&recorder);
        input.Shutdown();
        // Pushed events stay in SDL's queue even after the driver has seen them. They are thrown
        // away here so that the next test does not meet them.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        DestroyWindow(window);
    }
    // Takes a copy, so a caller can change its event and push it again. SDL_PushEvent returns 1
    // only if the event was queued: 0 means a filter dropped it, a negative value an error. A
    // failed assertion leaves this helper only, and the calling test runs on.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void Key(Uint32 type, SDL_Scancode scancode, Uint16 mod = 0, bool repeat = false)
    {
        SDL_Event e{};
        e.key.type = type;
        e.key.windowID = sdlId;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        Push(e);
    }
    // The position is in window pixels, before any letterbox is taken off. The event's button
    // state stays 0, so buttons in the resulting record come from earlier Button calls.
    void Motion(int x, int y)
    {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = sdlId;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    void Button(Uint32 type, Uint8 button, int x, int y)
    {
        SDL_Event e{};
        e.button.type = type;
        e.button.windowID = sdlId;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }

    HWND window = nullptr;
    uint32_t sdlId = 0;
    InputDriver input;
    Recorder recorder;
};

TEST_F(InputTest, KeyRecordsCarryScanCodesAndModifiers)
{
    Key(SDL_KEYDOWN, SDL_SCANCODE_P, KMOD_LSHIFT);
    Key(SDL_KEYUP, SDL_SCANCODE_P, KMOD_LCTRL | KMOD_RSHIFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, 0, true); // held: repeats
    Key(SDL_KEYUP, SDL_SCANCODE_LEFT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_AUDIOMUTE); // no scan code: nothing
    // The last field holds the modifiers: 1 for Ctrl, 2 for Shift, from either side of the
    // keyboard, so left Ctrl with right Shift gives 3. An arrow adds a character record after each
    // key-down, repeats included; P adds none, since ordinary characters come as text events.
    std::vector<Record> expected = {
        {kInputKeyDown, 25, 0, 2},  {kInputKeyUp, 25, 0, 3},
        {kInputKeyDown, 203, 0, 0}, {kInputCharacter, 0, 0, 203 | kInputNavigationKey},
        {kInputKeyDown, 203, 0, 0}, {kInputCharacter, 0, 0, 203 | kInputNavigationKey},
        {kInputKeyUp, 203, 0, 0},
    };
    EXPECT_EQ(recorder.records, expected);
}

// Two views of a key are compared: IsKeyDown follows the events at once, while WasKeyPressed
// answers for the interval closed by the last Update and keeps that answer until the next one.
TEST_F(InputTest, PressedSinceTheLastUpdate)
{
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    EXPECT_TRUE(input.IsKeyDown(kKeySpace));
    EXPECT_FALSE(input.WasKeyPressed(kKeySpace)); // reported from the next update on
    input.Update(0.016f);
    EXPECT_TRUE(input.WasKeyPressed(kKeySpace));
    EXPECT_TRUE(input.WasKeyPressed(kKeySpace)); // asking does not consume it
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 0, true);
    Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(input.IsKeyDown(kKeySpace));
    input.Update(0.016f);
    EXPECT_FALSE(input.WasKeyPressed(kKeySpace)); // a repeat is no new press
    // A tap between two updates still counts once.
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    input.Update(0.016f);
    EXPECT_TRUE(input.WasKeyPressed(kKeyEscape));
    EXPECT_FALSE(input.IsKeyDown(kKeyEscape));
    input.Update(0.016f);
    EXPECT_FALSE(input.WasKeyPressed(kKeyEscape));
    // Codes just outside the range, below 0 and above 255, must answer false instead of reading
    // beyond the key table.
    EXPECT_FALSE(input.IsKeyDown(-1));
    EXPECT_FALSE(input.WasKeyPressed(256));
}

// Presses are gathered for fixed steps separately from those for frames. SetFixedStep(true) makes
// WasKeyPressed answer for everything since the previous step, and SetFixedStep(false) brings back
// the frame's answer.
TEST_F(InputTest, FixedStepsSeeEveryPressSinceThePreviousStep)
{
    // Tapped in one frame, two frames pass before the next fixed step.
    Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    input.Update(0.016f);
    EXPECT_TRUE(input.WasKeyPressed(kKeyEscape));
    input.Update(0.016f);
    EXPECT_FALSE(input.WasKeyPressed(kKeyEscape));
    // The second Update has already dropped Escape from the frame's answer, but no step has run
    // since the tap, so the step must still see it.
    input.SetFixedStep(true);
    EXPECT_TRUE(input.WasKeyPressed(kKeyEscape));
    input.SetFixedStep(false);
    EXPECT_FALSE(input.WasKeyPressed(kKeyEscape)); // between steps: the frame's answer
    // It counts at one step only; a repeat is no new press.
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, 0, true);
    // No Update ran after Space went down: a step takes new presses directly, without waiting for
    // a frame.
    input.SetFixedStep(true);
    EXPECT_FALSE(input.WasKeyPressed(kKeyEscape));
    EXPECT_TRUE(input.WasKeyPressed(kKeySpace));
    input.SetFixedStep(false);
    // A second step with no key event in between starts empty, so one press cannot act twice.
    input.SetFixedStep(true);
    EXPECT_FALSE(input.WasKeyPressed(kKeySpace));
    input.SetFixedStep(false);
    // Shutdown forgets what the next step would have seen.
    Key(SDL_KEYDOWN, SDL_SCANCODE_P);
    input.Shutdown();
    ASSERT_TRUE(input.Init(GetEnvironment(), window));
    input.SetFixedStep(true);
    EXPECT_FALSE(input.WasKeyPressed(kKeyP));
    input.SetFixedStep(false);
}

TEST_F(InputTest, PointerRecordsThroughTheLetterbox)
{
    Motion(30, 40);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 31, 41);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 31, 41);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 32, 42);
    SDL_Event wheel{};
    wheel.wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = sdlId;
    wheel.wheel.y = 1;
    Push(wheel);
    wheel.wheel.y = -2;
    Push(wheel);
    // Pointer records hold y before x: Motion(30, 40) gives 40, 30. The last field is the mask of
    // held buttons, left 1 and right 2, so both give 3 and letting go of left leaves 2. Wheel
    // records repeat the last pointer position with a 0 there, though right is still held, and a
    // turn of -2 makes one record, not two.
    std::vector<Record> expected = {
        {kInputPointerMoved, 40, 30, 0}, {kInputPointerMoved, 41, 31, 1}, {kInputPointerMoved, 41, 31, 3},
        {kInputPointerMoved, 42, 32, 2}, {kInputWheelForward, 42, 32, 0}, {kInputWheelBack, 42, 32, 0},
    };
    EXPECT_EQ(recorder.records, expected);

    // Twice as wide: the 320 x 240 picture sits in the middle, 160 pixels in.
    SDL_SetWindowSize(GetSdlWindow(window), 640, 240);
    // The bars take (640 - 320) / 2 = 160 pixels on each side, so window x 260 is picture x 100.
    // The height is unchanged, and y stays 50.
    Motion(160 + 100, 50);
    int32_t position[2] = {-1, -1};
    // The position comes back x first, unlike the records, and the call returns the pointer it was
    // given.
    EXPECT_EQ(input.GetMousePosition(position), position);
    EXPECT_EQ(position[0], 100);
    EXPECT_EQ(position[1], 50);
    EXPECT_EQ(recorder.records.back(), Record(kInputPointerMoved, 50, 100, 2));
}

TEST_F(InputTest, TextArrivesAsWindows1252Characters)
{
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    text.text.windowID = sdlId;
    // Six UTF-8 bytes make three characters, and each must become one Windows-1252 byte: U+00E4
    // keeps its value as 0xE4, while the euro sign, U+20AC, becomes 0x80.
    std::strcpy(text.text.text, "a\xC3\xA4\xE2\x82\xAC"); // a, a-umlaut, euro sign
    Push(text);
    std::vector<Record> expected = {
        {kInputCharacter, 0, 0, 'a'}, {kInputCharacter, 0, 0, 0xE4}, {kInputCharacter, 0, 0, 0x80}};
    EXPECT_EQ(recorder.records, expected);
}

// The arrow keys' characters are marked as a navigation key's, also when the
// program types them itself (the scripted input); the same byte typed as a
// character (E with diaeresis, 0xCB, Left's scan code) is not.
TEST_F(InputTest, ArrowCharactersAreMarkedTypedOnesAreNot)
{
    for (const char* arrow : {"Left", "Right", "Up", "Down"}) {
        ASSERT_TRUE(InjectKey(window, arrow, true));
        ASSERT_TRUE(InjectKey(window, arrow, false));
    }
    ASSERT_TRUE(InjectText(window, "\xC3\x8B")); // E with diaeresis
    std::vector<Record> characters;
    // Each injected arrow also leaves key-down and key-up records; only the characters matter
    // here.
    for (const Record& r : recorder.records)
        if (std::get<0>(r) == kInputCharacter)
            characters.push_back(r);
    // Left's scan code 203 is 0xCB, the same number as the typed letter. Only the
    // kInputNavigationKey bit tells the first record from the last.
    std::vector<Record> expected = {{kInputCharacter, 0, 0, kKeyLeft | kInputNavigationKey},
                                    {kInputCharacter, 0, 0, kKeyRight | kInputNavigationKey},
                                    {kInputCharacter, 0, 0, kKeyUp | kInputNavigationKey},
                                    {kInputCharacter, 0, 0, kKeyDown | kInputNavigationKey},
                                    {kInputCharacter, 0, 0, 0xCB}};
    EXPECT_EQ(characters, expected);
}

TEST_F(InputTest, InjectedTextOfAnyLengthArrivesWhole)
{
    // 40 characters, the 31st and 32nd bytes one two-byte character: the
    // text is cut before it, not through it.
    std::string text = std::string(30, 'x') + "\xC3\xA4" + std::string(9, 'y');
    ASSERT_TRUE(InjectText(window, text.c_str()));
    std::vector<Record> expected(30, Record(kInputCharacter, 0, 0, 'x'));
    expected.emplace_back(kInputCharacter, 0, 0, 0xE4);
    expected.insert(expected.end(), 9, Record(kInputCharacter, 0, 0, 'y'));
    EXPECT_EQ(recorder.records, expected);

    EXPECT_TRUE(IsKeyName("Escape"));
    EXPECT_FALSE(IsKeyName("Escpe"));
    // A misspelt name is refused with false, so a script's typing error can be noticed.
    EXPECT_FALSE(InjectKey(window, "Escpe", true));
}

TEST_F(InputTest, ShiftReversesTab)
{
    EXPECT_FALSE(input.IsTabReversed());
    // Either Shift key alone must do, and releasing it must end the effect at once, with no Update
    // between.
    for (SDL_Scancode shift : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}) {
        Key(SDL_KEYDOWN, shift, KMOD_SHIFT);
        EXPECT_TRUE(input.IsTabReversed()) << shift;
        Key(SDL_KEYUP, shift);
        EXPECT_FALSE(input.IsTabReversed()) << shift;
    }
}

TEST_F(InputTest, NothingAfterShutdown)
{
    Key(SDL_KEYDOWN, SDL_SCANCODE_N);
    // Makes N count as pressed as well as held, so that Shutdown has both kinds of state to clear.
    input.Update(0);
    input.Shutdown();
    EXPECT_FALSE(input.IsKeyDown(kKeyN));
    EXPECT_FALSE(input.WasKeyPressed(kKeyN));
    size_t before = recorder.records.size();
    Key(SDL_KEYDOWN, SDL_SCANCODE_P);
    Motion(5, 5);
    EXPECT_EQ(recorder.records.size(), before);
    EXPECT_FALSE(input.IsKeyDown(kKeyP));
    // Init again (the console closing) starts over.
    ASSERT_TRUE(input.Init(GetEnvironment(), window));
    Key(SDL_KEYDOWN, SDL_SCANCODE_P);
    EXPECT_TRUE(input.IsKeyDown(kKeyP));
    // The listener was not added again, so it outlasts Shutdown and Init. P makes exactly one
    // record, since it is no arrow and brings no character.
    EXPECT_EQ(recorder.records.size(), before + 1);
}

} // namespace

namespace {

// A game controller made by SDL itself, attached and detached at will.
class VirtualPad {
public:
    VirtualPad()
    {
        // The test's window never has the keyboard focus, without which SDL
        // drops controller input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_VirtualJoystickDesc desc{};
        // SDL refuses a description whose version does not match, and attaching then fails.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // SetButton and SetAxis pass SDL's controller enum values as raw joystick numbers, so the
        // pad needs as many axes and buttons as those enums have.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        // A negative index means failure; m_joystick then stays null, which Ready reports.
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        if (m_index >= 0)
            m_joystick = SDL_JoystickOpen(m_index);
    }
    ~VirtualPad() { Detach(); }
    bool Ready() const { return m_joystick != nullptr; }
    // Closes the joystick before detaching its device, then resets both members so that a second
    // call does nothing more to them: a test may detach early and the destructor calls this again.
    // The pump at the end lets the driver hear of the removal.
    void Detach()
    {
        if (m_joystick != nullptr)
            SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        if (m_index >= 0)
            SDL_JoystickDetachVirtual(m_index);
        m_index = -1;
        SDL_PumpEvents();
    }
    void SetButton(SDL_GameControllerButton button, bool down)
    {
        // The new value is only stored here. SDL_JoystickUpdate turns it into events, so without
        // the two calls below the driver would see no change yet.
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
        SDL_JoystickUpdate();
        SDL_PumpEvents();
    }
    void SetAxis(SDL_GameControllerAxis axis, int16_t value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, value);
        SDL_JoystickUpdate();
        SDL_PumpEvents();
    }

private:
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

} // namespace

// A controller plugged in while the game runs presses the keys a keyboard
// would, with the same records: D-pad and stick steer (the stick only past
// its dead zone, and a key stays down while either holds it), A is Space,
// Start P, Back Escape. Pulling it out lets go of what it held.
TEST_F(InputTest, GameControllerPressesKeysLikeTheKeyboard)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << SDL_GetError();
    // The pad was attached after the driver's Init, so the driver has to learn of it from SDL's
    // events before the count is checked.
    SDL_PumpEvents();
    input.Update(0);
    ASSERT_EQ(input.ControllerCount(), 1u);
    recorder.records.clear();

    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_TRUE(input.IsKeyDown(kKeyLeft));
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_TRUE(input.IsKeyDown(kKeyLeft)) << "the stick still holds Left";
    // 100 short of the dead zone's edge: the stick is still off centre, but no longer enough to
    // hold the key.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -InputDriver::kStickDeadZone + 100);
    EXPECT_FALSE(input.IsKeyDown(kKeyLeft)) << "inside the dead zone";
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_TRUE(input.IsKeyDown(kKeyRight));
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_FALSE(input.IsKeyDown(kKeyRight));
    // Going from D-pad to stick leaves no trace: Left has one key-down, and its key-up comes only
    // when the stick has let go too. Each press also brings the arrow's character, as on the
    // keyboard.
    std::vector<Record> expected = {
        {kInputKeyDown, kKeyLeft, 0, 0},
        {kInputCharacter, 0, 0, kKeyLeft | kInputNavigationKey},
        {kInputKeyUp, kKeyLeft, 0, 0},
        {kInputKeyDown, kKeyRight, 0, 0},
        {kInputCharacter, 0, 0, kKeyRight | kInputNavigationKey},
        {kInputKeyUp, kKeyRight, 0, 0},
    };
    EXPECT_EQ(recorder.records, expected);

    const std::pair<SDL_GameControllerButton, int> buttons[] = {{SDL_CONTROLLER_BUTTON_A, kKeySpace},
                                                                {SDL_CONTROLLER_BUTTON_START, kKeyP},
                                                                {SDL_CONTROLLER_BUTTON_BACK, kKeyEscape}};
    for (const auto& [button, key] : buttons) {
        // Closes the interval before the tap, so that the Update after it reports this tap alone.
        // The button is already up by then, hence pressed but not held.
        input.Update(0);
        pad.SetButton(button, true);
        pad.SetButton(button, false);
        input.Update(0);
        EXPECT_TRUE(input.WasKeyPressed(key)) << key;
        EXPECT_FALSE(input.IsKeyDown(key)) << key;
    }

    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    ASSERT_TRUE(input.IsKeyDown(kKeyRight));
    // Right is still held when the pad goes. The key must be released without a button-up from the
    // test and without another Update.
    pad.Detach();
    EXPECT_EQ(input.ControllerCount(), 0u);
    EXPECT_FALSE(input.IsKeyDown(kKeyRight));
}

// A controller already plugged in when the input starts is used at once.
TEST_F(InputTest, GameControllerPluggedInBeforeTheStart)
{
    // Undoes the fixture's Init, so that the pad exists before the driver starts again below.
    input.Shutdown();
    VirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << SDL_GetError();
    ASSERT_TRUE(input.Init(GetEnvironment(), window));
    SDL_PumpEvents();
    input.Update(0);
    EXPECT_EQ(input.ControllerCount(), 1u);
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_TRUE(input.IsKeyDown(kKeyRight));
}

// The play state reads a controller through the same plug-in calls as the
// keyboard: A skips GET READY, the D-pad steers left, the stick right.
TEST_F(InputTest, GameControllerSteersTheEgg)
{
    ScratchHome home;
    VirtualPad pad;
    ASSERT_TRUE(pad.Ready()) << SDL_GetError();
    SDL_PumpEvents();
    input.Update(0);
    // The play state finds the driver through these shared services. They must be reset before the
    // test ends, as the fixture's driver does not outlive it.
    GetGameServices().input = &input;
    GSGame game;
    game.StartAttempt();
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    // The driver is updated before the game in every step; the other way round, the game would
    // read the previous step's presses.
    input.Update(0);
    game.Update(0.05f);
    EXPECT_FALSE(game.GetReady());
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);

    const float start = game.GetEgg()->Position().x;
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    for (int i = 0; i < 5; ++i) {
        input.Update(0);
        game.Update(0.05f);
    }
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    const float left = game.GetEgg()->Position().x;
    EXPECT_LT(left, start);
    // The D-pad was let go above, so only the stick steers now. The egg is compared with where the
    // left turn ended, not with its start: it has to turn round, not to make up the whole way.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    for (int i = 0; i < 10; ++i) {
        input.Update(0);
        game.Update(0.05f);
    }
    EXPECT_GT(game.GetEgg()->Position().x, left);
    GetGameServices() = GameServices();
}
