// SDL events become the messages a window procedure expects.
#include "platform/Presentation.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Passes each message to the default procedure, so what the tests below see comes from the
// platform layer and not from a handler of their own.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a fresh visible 320 x 240 window and the SDL id that belongs to it. Tests push
// hand-made SDL events addressed to that id and read the resulting messages back from the queue,
// so no real keyboard or mouse is needed.
class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "SdlEventTest";
        // Runs again for each test, since the fixture never unregisters the class. The result is
        // not checked here; the window creation that follows is what must succeed.
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "SdlEventTest", "", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // SDL events name their window by id, not by handle. The lookup back to the handle is
        // checked first because every event pushed with this id depends on it.
        sdlId = SDL_GetWindowID(GetSdlWindow(window));
        ASSERT_EQ(GetWindowFromSdlId(sdlId), window);
        // Several tests compare the whole message list, so anything left over from creating the
        // window would shift their results.
        Take(); // the first paint
    }
    void TearDown() override { DestroyWindow(window); }

    // SDL copies the event into its own queue, so the caller's local may go out of scope
    // afterwards. The call returns 1 only when the event was queued; 0 means a filter dropped it
    // and a negative value is an error.
    void Push(const SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&event)), 1) << SDL_GetError(); }

    void Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod)
    {
        SDL_Event event{};
        event.key.type = type;
        event.key.windowID = sdlId;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        Push(event);
    }

    // The data fields stay zero, so this suits event kinds that carry no size or position.
    void WindowEvent(Uint8 kind)
    {
        SDL_Event event{};
        event.window.type = SDL_WINDOWEVENT;
        event.window.windowID = sdlId;
        event.window.event = kind;
        Push(event);
    }

    // Every message waiting now, painting included, without dispatching.
    std::vector<MSG> Take()
    {
        std::vector<MSG> messages;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PM_REMOVE does not take WM_PAINT away: it comes back as long as the window has an
            // invalid area. Without validating it here the loop would never end.
            if (msg.message == WM_PAINT)
                ValidateRect(msg.hwnd, nullptr);
            messages.push_back(msg);
        }
        return messages;
    }

    HWND window = nullptr;
    Uint32 sdlId = 0;
};

TEST_F(SdlEvents, KeysBecomeKeyMessagesWithVirtualKeysAndAltMakesThemSystemKeys)
{
    Key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_NONE);
    std::vector<MSG> messages = Take();
    struct Expected {
        UINT message;
        WPARAM key;
        LPARAM flags;
    };
    // The flags follow the lParam layout of key messages: repeat count in the low word, scan code
    // from bit 16, extended key in bit 24, Alt in bit 29, previously down in bit 30 and release in
    // bit 31. Alt with Left gives 0x214B0001, and releasing A gives 0xC01E0001. The last row uses
    // unsigned values so that setting bit 31 does not overflow an int.
    const Expected expected[] = {
        {WM_KEYDOWN, VK_F11, 1 | (0x57 << 16)},
        {WM_SYSKEYDOWN, VK_RETURN, 1 | (0x1C << 16) | (1 << 29)},
        {WM_SYSKEYDOWN, VK_LEFT, 1 | (0x4B << 16) | (1 << 24) | (1 << 29)},
        {WM_KEYUP, 'A', static_cast<LPARAM>(1u | (0x1Eu << 16) | (1u << 30) | (1u << 31))},
    };
    // The loop indexes both lists, so a different length has to stop the test here.
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].hwnd, window);
        EXPECT_EQ(messages[i].message, expected[i].message) << i;
        EXPECT_EQ(messages[i].wParam, expected[i].key) << i;
        EXPECT_EQ(messages[i].lParam, expected[i].flags) << i;
    }
}

TEST_F(SdlEvents, TextBecomesWindows1252CharactersAndTranslateAddsControlCharacters)
{
    SDL_Event text{};
    text.text.type = SDL_TEXTINPUT;
    text.text.windowID = sdlId;
    SDL_strlcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD", sizeof text.text.text); // a é € and one unmappable
    Push(text);
    Key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE);
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
    std::vector<WPARAM> characters;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // TranslateMessage queues its WM_CHAR behind the key message, so a later turn of this same
        // loop picks it up. The letters have no key events here and come from the text event
        // alone.
        TranslateMessage(&msg);
        if (msg.message == WM_CHAR)
            characters.push_back(msg.wParam);
    }
    // The UTF-8 pair C3 A9 becomes the single byte 0xE9 and E2 82 AC becomes 0x80. The character
    // without a Windows-1252 code yields no message at all, not a substitute. The 8 and 13 come
    // from Backspace and Return.
    EXPECT_EQ(characters, (std::vector<WPARAM>{'a', 0xE9, 0x80, 8, 13}));
}

TEST_F(SdlEvents, WindowEventsBecomeCloseActivationAndSizeMessages)
{
    // Losing the focus can only deactivate a window that is active, so this has to hold before the
    // events are pushed.
    ASSERT_EQ(GetActiveWindow(), window);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    // A quit event names no window, yet it is expected to reach this one as a second WM_CLOSE.
    quit.type = SDL_QUIT;
    Push(quit);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& msg : Take())
        got.emplace_back(msg.message, msg.wParam);
    // The order is mirrored: on losing the focus the window message comes before the application
    // message, on gaining it the application message comes first.
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, FALSE}, {WM_ACTIVATEAPP, TRUE},
        {WM_ACTIVATE, WA_ACTIVE},   {WM_CLOSE, 0},           {WM_CLOSE, 0},
    };
    EXPECT_EQ(got, expected);

    SDL_SetWindowSize(GetSdlWindow(window), 640, 360);
    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    bool sized = false, exited = false, painted = false;
    for (const MSG& msg : Take()) {
        if (msg.message == WM_SIZE) {
            sized = true;
            // WM_SIZE packs the new client size into lParam, width in the low word and height in
            // the high word.
            EXPECT_EQ(LOWORD(msg.lParam), 640);
            EXPECT_EQ(HIWORD(msg.lParam), 360);
        }
        // Counts only once a WM_SIZE has been seen, so the reverse order fails the test.
        exited |= msg.message == WM_EXITSIZEMOVE && sized;
        painted |= msg.message == WM_PAINT;
    }
    EXPECT_TRUE(sized);
    EXPECT_TRUE(exited) << "WM_EXITSIZEMOVE follows WM_SIZE";
    EXPECT_TRUE(painted) << "exposure repaints";
}

} // namespace

namespace {

TEST_F(SdlEvents, CursorVisibilityFollowsSetCursorAndTheShowCounter)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // The arrow is a system cursor, found with a null module. Naming a module searches that
    // program's own resources instead.
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), IDC_ARROW), nullptr) << "the program has no cursor resources";
    SetCursor(arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // SetCursor returns the cursor it replaces, and a null cursor hides the pointer.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SetCursor(arrow);
    // The pointer shows only while a cursor is set and the counter is not negative. Hiding takes
    // the counter from 0 to -1 although the arrow is still set; the matching call brings it back
    // to 0, which also leaves it balanced for later tests.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlEvents, CursorClipAndClientPointsUseScreenCoordinates)
{
    SDL_Window* sdlWindow = GetSdlWindow(window);
    SetWindowPos(window, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(window, &frame));
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.right - frame.left, 320);

    // The clip is in screen coordinates and SDL wants it relative to the window at 100,50: 110 -
    // 100 = 10 and 60 - 50 = 10. The right and bottom edges become sizes, 300 - 110 = 190 and 200
    // - 60 = 140.
    RECT clip{110, 60, 300, 200};
    ClipCursor(&clip);
    const SDL_Rect* confined = SDL_GetWindowMouseRect(sdlWindow);
    ASSERT_NE(confined, nullptr);
    EXPECT_EQ(confined->x, 10);
    EXPECT_EQ(confined->y, 10);
    EXPECT_EQ(confined->w, 190);
    EXPECT_EQ(confined->h, 140);
    ClipCursor(nullptr);
    EXPECT_EQ(SDL_GetWindowMouseRect(sdlWindow), nullptr);

    // Twice the size: client (surface) points are scaled on the way out.
    SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    // The surface stays 320 x 240 in a 640 x 480 window, so 160,120 doubles to 320,240 before the
    // window position 100,50 is added. ScreenToClient has to undo both steps.
    POINT point{160, 120};
    ASSERT_TRUE(ClientToScreen(window, &point));
    EXPECT_EQ(point.x, 100 + 320);
    EXPECT_EQ(point.y, 50 + 240);
    ASSERT_TRUE(ScreenToClient(window, &point));
    EXPECT_EQ(point.x, 160);
    EXPECT_EQ(point.y, 120);
}

} // namespace
