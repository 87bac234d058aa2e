/*
 * Runs the application from service registration through the main window and the frame loop to the
 * teardown. Run handles waiting window messages, then ticks the top state in fixed steps, updates
 * all states once, dispatches the global queue and draws. Window messages arrive through
 * g_windowApp, state requests through OnQueueEvent. Quitting is only a flag that Run acts on at
 * the end of a pass. CreateMainWindow has to succeed before Run, because the loop lasts only while
 * m_window is set.
 */
#include "framework/VarnekApp.h"

#include "framework/CEventQueue.h"
#include "framework/GameState.h"
#include "framework/IEnvironment.h"
#include "framework/Log.h"
#include "framework/Timer.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/Texture.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Window.h"

#include <algorithm>

namespace {

// The application the static window procedure hands messages to; set when
// its main window is created.
VarnekApp* g_windowApp = nullptr;

// Bounds the catching up after a slow pass: with steps of 0.02 seconds, 20 steps make up at most
// 0.4 seconds.
constexpr int kMaxStepsPerPass = 20;

// The most time one pass hands to the states. After time away (the window
// minimised or inactive, a stall) one long step would carry moving things
// straight through what they should have hit; the rest is dropped, as the
// fixed steps drop theirs.
constexpr float kMaxFrameDelta = 0.25f;

// Errors of the log show on the application's console too.
void ShowErrorOnConsole(const char* line, void* app)
{
    // The line is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    static_cast<VarnekApp*>(app)->ConsolePrint("%s", line);
}

} // namespace

VarnekApp::VarnekApp()
{
    CreateConsole();
    IEnvironment* environment = GetEnvironment();
    CEventQueue* queue = GetGlobalQueue();
    environment->SetService("GlobalRegistry", &m_variables);
    environment->SetService("GlobalQueue", queue);
    environment->SetService("ImageLoader", GetImageLoader());
    m_changeStateId = queue->RegisterEvent("App.ChangeState");
    m_pushStateId = queue->RegisterEvent("App.PushState");
    m_popStateId = queue->RegisterEvent("App.PopState");
    m_shutDownId = queue->RegisterEvent("App.ShutDown");
    queue->AddListener(&m_queueListener);
    m_instance = GetModuleHandleA(nullptr);
    // Installed only once the console exists, because errors are written to it; the destructor
    // removes the sink before it destroys the console.
    SetLogErrorSink(&ShowErrorOnConsole, this);
}

VarnekApp::~VarnekApp()
{
    // Another application object may have installed its own sink since, and that one has to stay.
    if (GetLogErrorSinkContext() == this)
        SetLogErrorSink(nullptr, nullptr);
    CEventQueue* queue = GetGlobalQueue();
    queue->UnregisterEvent(m_changeStateId);
    queue->UnregisterEvent(m_pushStateId);
    queue->UnregisterEvent(m_popStateId);
    queue->UnregisterEvent(m_shutDownId);
    queue->RemoveListener(&m_queueListener);
    IEnvironment* environment = GetEnvironment();
    // Only what this application registered: another one may hold the names.
    if (environment->GetService("GlobalRegistry") == &m_variables)
        environment->RemoveService("GlobalRegistry");
    if (environment->GetService("GlobalQueue") == queue)
        environment->RemoveService("GlobalQueue");
    if (environment->GetService("ImageLoader") == GetImageLoader())
        environment->RemoveService("ImageLoader");
    FreePluginLibraries();
    DestroyConsole();
    if (m_window != nullptr) {
        // If the window still exists here, WM_DESTROY calls this class's empty OnDestroy, since
        // the derived part of the object is already gone.
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // Windows refuses to unregister a class that still has a window, so this follows
    // DestroyWindow.
    if (m_classRegistered)
        UnregisterClassA(m_className.c_str(), m_instance);
    // Cleared after the window is destroyed, as the messages sent during its destruction still go
    // through this pointer.
    if (g_windowApp == this)
        g_windowApp = nullptr;
    // The state machine pops the remaining states after this.
}

bool VarnekApp::OnEvent(const GuiNotification* notification)
{
    return StateMachine::OnEvent(notification);
}

bool VarnekApp::InitInstance()
{
    // Tells the window listeners the size of the drawing surface. Without a renderer nothing is
    // sent, so an override has to start its renderer before it calls this version.
    if (m_renderer != nullptr) {
        WindowEvent size{kWindowSurfaceSize, m_renderer->GetWidth(), m_renderer->GetHeight(), 0};
        m_windowEvents.Dispatch(&size);
    }
    return true;
}

void VarnekApp::OnDestroy() {}

void VarnekApp::Tick() {}

// Takes effect at the end of the current pass of Run, so a state may call it without being deleted
// under its own running code. A later call replaces the exit code.
void VarnekApp::RequestQuit(int32_t exitCode)
{
    m_exitCode = exitCode;
    m_quitRequested = true;
}

void VarnekApp::SetCursorImage(const TextureRegion& image, int hotSpotX, int hotSpotY)
{
    m_cursorImage = image;
    m_cursorHotSpotX = hotSpotX;
    m_cursorHotSpotY = hotSpotY;
}

// Receives the global queue's events during its dispatch and carries out the four requests
// registered in the constructor. For "App.ShutDown", p1 is the exit code.
bool VarnekApp::OnQueueEvent(const Event* event)
{
    if (event->id == m_changeStateId)
        ExecuteChangeRequest(*event);
    else if (event->id == m_pushStateId)
        ExecutePushRequest(*event);
    else if (event->id == m_popStateId)
        PopState();
    else if (event->id == m_shutDownId)
        RequestQuit(static_cast<int32_t>(event->p1));
    return false;
}

// Splits at blanks and takes quoted text whole, without escape characters. A closing quote ends
// the argument even with no blank after it: -f"x y"z gives "-fx y" and "z".
std::vector<std::string> VarnekApp::SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    size_t i = 0;
    while (i < commandLine.size()) {
        char c = commandLine[i];
        if (c == '"') {
            // A quoted argument ends at the next quote, even when empty.
            size_t close = commandLine.find('"', i + 1);
            // An unclosed quote takes the rest of the line. The index then lands one past the end,
            // where the loop's condition stops it.
            if (close == std::string::npos)
                close = commandLine.size();
            current.append(commandLine, i + 1, close - i - 1);
            arguments.push_back(current);
            current.clear();
            i = close + 1;
            continue;
        }
        if (c == ' ') {
            if (!current.empty()) {
                arguments.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
        ++i;
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

bool VarnekApp::CreateMainWindow(DWORD style, int clientWidth, int clientHeight, const char* title, int splashBitmapId,
                                 int iconId, int menuId)
{
    m_splashBitmapId = splashBitmapId;
    m_iconId = iconId;

    style |= WS_CAPTION;
    RECT outer = {0, 0, clientWidth, clientHeight};
    // Grows the wanted client area to the outer window size. Left and top may become negative, so
    // the size passed on below is right minus left and bottom minus top.
    AdjustWindowRectEx(&outer, style, menuId != 0, WS_EX_WINDOWEDGE);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &VarnekApp::StaticWindowProc;
    windowClass.hInstance = m_instance;
    windowClass.hIcon = LoadIconA(m_instance, MAKEINTRESOURCEA(iconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = menuId != 0 ? MAKEINTRESOURCEA(menuId) : nullptr;
    windowClass.lpszClassName = m_className.c_str();
    if (RegisterClassA(&windowClass) == 0)
        return false;
    m_classRegistered = true;
    m_arrowCursor = windowClass.hCursor;

    if (menuId != 0)
        m_menu = LoadMenuA(m_instance, MAKEINTRESOURCEA(menuId));

    HWND window = CreateWindowExA(0, m_className.c_str(), title, style, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, m_menu, m_instance, this);
    // A window that was created takes over its menu; without one the menu has to be destroyed
    // here.
    if (window == nullptr && m_menu != nullptr) {
        DestroyMenu(m_menu);
        m_menu = nullptr;
    }
    // Tests the member that StaticWindowProc filled in while the window was being created.
    return m_window != nullptr;
}

LRESULT CALLBACK VarnekApp::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object passed to CreateWindowExA arrives with this message. Windows can send others
    // before it, such as WM_GETMINMAXINFO; while no application is known, those get the default
    // handling.
    if (message == WM_NCCREATE) {
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        VarnekApp* app = create != nullptr ? static_cast<VarnekApp*>(create->lpCreateParams) : nullptr;
        if (app != nullptr) {
            g_windowApp = app;
            app->m_window = window;
        }
    }
    if (g_windowApp != nullptr)
        return g_windowApp->WindowProc(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT VarnekApp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A copy, because WM_NCDESTROY clears m_window and the default handling at the end still needs
    // the handle.
    HWND window = m_window;
    switch (message) {
    case WM_CREATE: {
        RECT frame;
        if (GetWindowRect(window, &frame)) {
            // Centres the window: a frame 656 wide on a screen 1920 wide gets x = (1920 - 656) / 2
            // = 632.
            int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
            int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
            SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        }
        break;
    }
    case WM_DESTROY:
        OnDestroy();
        // The counterpart of the AddListener in Run.
        m_appEvents.RemoveListener(&m_consoleCommandListener);
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        m_window = nullptr;
        break;
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
        if (m_renderer != nullptr) {
            m_renderer->ResetDevice();
            m_consoleFont = nullptr;
            // Read after the reset, so that both groups of listeners get the size of the surface
            // as it is now.
            int height = m_renderer->GetHeight();
            int width = m_renderer->GetWidth();
            WindowEvent size{kWindowSurfaceSize, width, height, 0};
            m_windowEvents.Dispatch(&size);
            AppEvent resized{kAppWindowResized, 0, 0, std::string()};
            m_appEvents.Dispatch(&resized);
        }
        break;
    case WM_ACTIVATE:
        // Also steers Run, which waits for messages and runs no frames while this is false.
        m_active = LOWORD(wParam) != 0;
        // An empty rectangle means that no clipping was asked for. Otherwise the cursor is set
        // free while the window is inactive and confined again when it returns.
        if (m_cursorClip.right > m_cursorClip.left && m_cursorClip.bottom > m_cursorClip.top)
            ClipCursor(m_active ? &m_cursorClip : nullptr);
        break;
    case WM_PAINT:
        // The content comes from the renderer, else from the open console, else it is plain black.
        if (m_renderer != nullptr) {
            if (m_renderer->BeginFrame())
                DrawFrame();
            // Needed even when BeginFrame refused: an area left invalid would make Windows send
            // WM_PAINT again and again.
            ValidateRect(window, nullptr);
            break;
        }
        if (m_consoleOpen) {
            PaintConsoleWithGdi();
            ValidateRect(window, nullptr);
            break;
        }
        {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(window, &paint);
        }
        return 0;
    case WM_CLOSE:
        // Returning 0 keeps the default handling from destroying the window at once, so Run can
        // pop the states and shut the plug-ins down while it still exists.
        RequestQuit(0);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a flash before the renderer paints over
        // it.
        if (m_renderer != nullptr)
            return 1;
        break;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            // The system's arrow is hidden when the renderer draws the cursor, or two would show.
            SetCursor(m_cursorShown && !m_rendererDrawsCursor ? m_arrowCursor : nullptr);
            return 1;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_F11)
            ToggleConsole();
        // Without a renderer no frame repaints the window, so a key has to ask for the repaint
        // that shows its effect.
        if (m_renderer == nullptr)
            InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_CHAR:
        if (m_consoleOpen) {
            OnConsoleChar(wParam);
            if (m_renderer == nullptr)
                InvalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN) {
            if (m_renderer != nullptr)
                m_renderer->ToggleFullscreen();
            break;
        }
        if (wParam == VK_LEFT) {
            SwitchRenderer(nullptr);
            return 0;
        }
        break;
    case WM_GETICON:
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Draws one frame from back to front: the scene, the cursor, then the open console over both. Call
// it only after BeginFrame has succeeded, since it ends and presents that frame.
void VarnekApp::DrawFrame()
{
    Draw(m_renderer);
    if (m_input != nullptr) {
        int32_t position[2] = {0, 0};
        const int32_t* point = m_input->GetMousePosition(position);
        if (point != nullptr)
            DrawCursor(point[0], point[1]);
    }
    if (m_consoleOpen)
        DrawConsole(m_renderer);
    m_renderer->EndFrame();
    m_renderer->Present(0, 0);
}

void VarnekApp::DrawCursor(int x, int y)
{
    if (!m_rendererDrawsCursor || !m_cursorShown || m_renderer == nullptr)
        return;
    if (m_cursorImage.texture != nullptr) {
        int32_t format = m_cursorImage.texture->format;
        // For any other format the blend mode stays as the drawing before left it.
        if (format == 2 || format == 7 || format == 8 || format == 9)
            m_renderer->SetBlendMode(kBlendAlpha);
    }
    // Shifts the picture so that its hot spot lies on the mouse position: with hot spot (4, 4) and
    // the mouse at (100, 50) it is drawn at (96, 46).
    m_renderer->DrawSprite(x - m_cursorHotSpotX, y - m_cursorHotSpotY, &m_cursorImage, -1, -1, -1, -1, 0);
}

// Paints straight to the window with GDI, as Run calls it before InitInstance and before any
// message is handled by the loop.
void VarnekApp::ShowLoadingScreen()
{
    if (m_window == nullptr)
        return;
    RECT client;
    GetClientRect(m_window, &client);
    HDC dc = GetDC(m_window);
    bool splashShown = false;
    if (m_splashBitmapId != 0) {
        HBITMAP bitmap = LoadBitmapA(m_instance, MAKEINTRESOURCEA(m_splashBitmapId));
        if (bitmap != nullptr) {
            // Bitmap resources carry no size query here: the picture is
            // taken at the client's size.
            int width = client.right - client.left;
            int height = client.bottom - client.top;
            HDC source = CreateCompatibleDC(dc);
            if (source != nullptr) {
                HGDIOBJ previous = SelectObject(source, bitmap);
                SetStretchBltMode(dc, HALFTONE);
                StretchBlt(dc, 0, 0, width, height, source, 0, 0, width, height, SRCCOPY);
                // The bitmap has to be out of the device context before DeleteObject, which fails
                // on a selected one.
                SelectObject(source, previous);
                DeleteDC(source);
                splashShown = true;
            }
            DeleteObject(bitmap);
        }
    }
    // Reached without a splash bitmap and also when loading or preparing it failed.
    if (!splashShown) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, "loading...", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, previousFont);
    }
    ReleaseDC(m_window, dc);
    // The screen just painted counts as the window's content, so that the
    // paint UpdateWindow would send does not wipe it out again.
    ValidateRect(m_window, nullptr);
    UpdateWindow(m_window);
}

float VarnekApp::LongestPassTime() const
{
    // With steps of 0.01 seconds the 20 steps make 0.2, so 0.25 is returned; with steps of 0.02 it
    // is 0.4.
    return std::max(kMaxStepsPerPass * m_stepLength, kMaxFrameDelta);
}

int32_t VarnekApp::Run()
{
    const char* commandLine = GetCommandLineA();
    m_commandLine = commandLine != nullptr ? commandLine : "";
    m_arguments = SplitCommandLine(m_commandLine);

    ShowLoadingScreen();
    ConsolePrint("VarnekApp Vantle 1.0 InitInstance done");
    m_appEvents.AddListener(&m_consoleCommandListener);
    // A program that could not start has failed, whatever exit code it set.
    if (!InitInstance()) {
        LogError("VarnekApp: InitInstance failed; the program ends");
        // A code other than 0 set by InitInstance is kept; 0 would look like success to whoever
        // started the program.
        if (m_exitCode == 0)
            m_exitCode = 1;
        return m_exitCode;
    }

    // The loop's clocks count from here: 32-bit floats keep their resolution
    // for hours instead of losing it to a large counter origin.
    const long double origin = TimeSeconds();
    auto now = [origin] { return static_cast<float>(TimeSeconds() - origin); };
    m_lastFrameTime = PassTime(now());
    // Both clocks start from the same reading, so the time spent in InitInstance is not made up in
    // steps.
    m_stepClock = m_lastFrameTime;

    MSG message;
    while (m_window != nullptr) {
        bool runFrame = true;
        if (!m_active) {
            // An inactive program sleeps here until a message arrives, so it uses no processor
            // time and its states stand still.
            BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == 0)
                break;
            runFrame = false;
            if (got > 0) {
                if (IsDialogMessageA(GetParent(message.hwnd), &message))
                    continue;
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        } else {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
                BOOL got = GetMessageA(&message, nullptr, 0, 0);
                // Leaves only the inner loop; the outer one ends through its own test of m_window.
                if (got == 0 || got == -1)
                    break;
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }

        if (runFrame) {
            float time = PassTime(now());
            float frameDelta = std::min(time - m_lastFrameTime, kMaxFrameDelta);
            float pending = time - m_stepClock;
            // The open console stops the game's time. Moving both clocks along keeps the time
            // spent in it from being made up when it closes; the states are still updated, with 0
            // seconds.
            if (m_consoleOpen) {
                frameDelta = 0.0f;
                pending = 0.0f;
                m_lastFrameTime = time;
                m_stepClock = time;
            }

            int steps = 0;
            // Runs as many whole steps as the elapsed time holds. With steps of 0.02 and 0.05
            // seconds pending there are two, and the remaining 0.01 carries over because
            // m_stepClock advances by whole steps only.
            while (pending >= m_stepLength) {
                if (steps == kMaxStepsPerPass) {
                    // The backlog is dropped.
                    m_stepClock = time;
                    break;
                }
                // The step reads the keys pressed since the previous step.
                if (m_input != nullptr)
                    m_input->SetFixedStep(true);
                TickTopState();
                Tick();
                if (m_input != nullptr)
                    m_input->SetFixedStep(false);
                m_appEvents.DrainListenerQueues();
                pending -= m_stepLength;
                m_stepClock += m_stepLength;
                ++steps;
            }

            m_lastFrameTime = time;
            if (m_input != nullptr)
                m_input->UpdaterPart()->Update(frameDelta);

            TakeScreenshotIfRequested();

            // Happens once per pass, however many fixed steps ran, including none.
            UpdateStates(frameDelta);
            Update(frameDelta);
            m_appEvents.DrainListenerQueues();
            // State changes requested during the ticks and updates happen here, when no state's
            // Tick or Update is running, and before drawing, so the frame already shows the new
            // state.
            GetGlobalQueue()->Dispatch();

            // BeginFrame is tested last, because a frame it has begun must be ended by DrawFrame.
            if (m_drawFrames && m_renderer != nullptr && m_renderer->BeginFrame())
                DrawFrame();
        }

        // Outside the frame block, so an inactive program can quit too. The states go first, while
        // the plug-ins their Exit may use are still there, then the plug-ins, then the window.
        if (m_quitRequested && m_window != nullptr) {
            PopAllStates();
            ShutDownPlugins();
            HWND window = m_window;
            DestroyWindow(window);
            m_window = nullptr;
        }
    }

    if (m_menu != nullptr) {
        DestroyMenu(m_menu);
        m_menu = nullptr;
    }
    // The destructor does this too, which covers a Run that returned early or was never called.
    FreePluginLibraries();
    return m_exitCode;
}
