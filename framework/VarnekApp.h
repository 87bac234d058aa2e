/// @file
/// The framework's application object: the main window and its window
/// procedure, the main loop with its fixed-step clock, the state stack, the
/// framework's own services, the three plug-in slots, the console and the
/// orderly shutdown. One instance per process; the program derives its own
/// application from it.
#pragma once

#include "framework/EventSource.h"
#include "framework/Events.h"
#include "framework/IListener.h"
#include "framework/StateMachine.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/SystemTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class Console;
class IFont;
class IInput;
class IRenderer;
class ISound;

/// The framework's application object: main window, main loop with its fixed-step clock, the state stack, the plug-in
/// slots for renderer, sound and input, the console and the orderly shutdown. A program derives one application and
/// creates one instance; it owns the states, the console and the loaded plug-in libraries.
class VarnekApp : public StateMachine, public IListener<GuiNotification> {
public:
    VarnekApp();
    ~VarnekApp() override;

    /// Hands a GUI notification to the top state; the application listens to
    /// the GUI root's notifications this way.
    bool OnEvent(const GuiNotification* notification) override;

    /// Announces the renderer's size on the window-event source; false ends
    /// Run before the loop.
    virtual bool InitInstance();
    /// The main window is being destroyed.
    virtual void OnDestroy();
    /// The main loop; returns the exit code.
    virtual int32_t Run();
    virtual void Draw(IRenderer* renderer) = 0;
    virtual void Update(float seconds) = 0;
    /// Once per fixed step (0.05 s unless SetStepLength chose another), after
    /// the top state's Tick.
    virtual void Tick();
    /// The loop's clock as the loop measured it, once when the loop starts and
    /// once at the start of every pass; the answer is the time the loop goes
    /// by (a replay answers the time it recorded).
    virtual float PassTime(float measured) { return measured; }
    virtual varnek::MessageResult WindowProc(varnek::MessageId message, varnek::MessageWParam wParam,
                                             varnek::MessageLParam lParam);

    /// Registers the window class and creates the main window with the given
    /// client size. False when either fails; Run then has no window to run.
    bool CreateMainWindow(varnek::WindowStyleBits style, int clientWidth, int clientHeight, const char* title,
                          int splashBitmapId, int iconId, int menuId);
    /// Sets the exit code; the loop shuts down at the end of the current pass.
    void RequestQuit(int32_t exitCode);

    /// The plug-ins; each may be null (the sound is never null after the
    /// first SwitchSound).
    IRenderer* GetRenderer() const { return m_renderer; }
    ISound* GetSound() const { return m_sound; }
    IInput* GetInput() const { return m_input; }

    /// Replaces the plug-in of its kind with the library of that name, or
    /// unloads it with null. The result is the new plug-in, null if none.
    /// A plug-in is named by its bare file name ("gfxdrv.dll") and looked for
    /// in the plug-in folders only; a name that holds a path, a drive or ".."
    /// is refused before anything changes (framework/PluginName.h): the
    /// current plug-in stays and the result is null.
    IRenderer* SwitchRenderer(const char* name);
    ISound* SwitchSound(const char* name);
    IInput* SwitchInput(const char* name);
    /// The folders the plug-ins are looked for in, in this order: a program
    /// whose plug-ins do not lie beside it names theirs. Empty (the default):
    /// the program's own folder.
    void SetPluginFolders(const std::vector<std::string>& folders) { m_pluginFolders = folders; }
    const std::vector<std::string>& GetPluginFolders() const { return m_pluginFolders; }

    /// A printf-style line on the console.
    void ConsolePrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// F11: opens or closes the console; time stands still while it is open.
    void ToggleConsole();
    bool IsConsoleOpen() const { return m_consoleOpen; }

    EventSource<AppEvent>& AppEvents() { return m_appEvents; }
    EventSource<WindowEvent>& WindowEvents() { return m_windowEvents; }
    VariableRegistry& Variables() { return m_variables; }

    HWND GetWindow() const { return m_window; }
    HINSTANCE GetInstance() const { return m_instance; }
    const std::string& GetCommandLine() const { return m_commandLine; }
    const std::vector<std::string>& GetArguments() const { return m_arguments; }
    int32_t GetExitCode() const { return m_exitCode; }
    bool IsQuitRequested() const { return m_quitRequested; }
    bool IsActive() const { return m_active; }
    float GetLastFrameTime() const { return m_lastFrameTime; }
    float GetStepClock() const { return m_stepClock; }
    float GetStepLength() const { return m_stepLength; }
    /// Chooses the length of a fixed step in seconds, 0.05 unless a program
    /// chooses another; kept from 0.001 to 1 s (a value outside goes to the
    /// nearest end, not a number leaves the step as it is). The next step of
    /// the loop takes the new length.
    void SetStepLength(float seconds)
    {
        if (seconds == seconds)
            m_stepLength = seconds < 0.001f ? 0.001f : (seconds > 1.0f ? 1.0f : seconds);
    }
    /// The most time one pass of the loop hands on, however long it took: the
    /// fixed steps it runs at most (a longer pass drops the rest).
    float LongestPassTime() const;

    /// The pointer image the renderer draws when the renderer draws the cursor.
    /// A renderer switch takes its texture away (the old renderer freed it).
    void SetCursorImage(const TextureRegion& image, int hotSpotX, int hotSpotY);
    void ShowCursorImage(bool shown) { m_cursorShown = shown; }
    void SetRendererDrawsCursor(bool draws) { m_rendererDrawsCursor = draws; }
    /// False: the loop draws no frames (a headless run that only simulates).
    void SetDrawFrames(bool draw) { m_drawFrames = draw; }
    /// Confines the pointer while the window is active; an empty rectangle
    /// frees it.
    void SetCursorClip(const varnek::Rect& clip) { m_cursorClip = clip; }

    /// Splits a command line into arguments: blanks separate them outside
    /// double quotes; a quoted argument runs to the next quote (also when
    /// empty) or to the end of the line.
    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

protected:
    /// The record of every AppEvent listener: the console's command words.
    class ConsoleCommandListener : public IListener<AppEvent> {
    public:
        explicit ConsoleCommandListener(VarnekApp& app) : m_app(app) {}
        bool OnEvent(const AppEvent* event) override { return m_app.OnConsoleCommand(event); }

    private:
        VarnekApp& m_app;
    };

    /// Carries out the state requests and the shutdown posted on the queue.
    class QueueListener : public IListener<Event> {
    public:
        explicit QueueListener(VarnekApp& app) : m_app(app) {}
        bool OnEvent(const Event* event) override { return m_app.OnQueueEvent(event); }

    private:
        VarnekApp& m_app;
    };

    static varnek::MessageResult VARNEK_CALLBACK StaticWindowProc(HWND window, varnek::MessageId message,
                                                                  varnek::MessageWParam wParam,
                                                                  varnek::MessageLParam lParam);

    bool OnQueueEvent(const Event* event);
    /// Black with "loading..." centred, or the splash bitmap.
    void ShowLoadingScreen();
    /// Draw, cursor, console, EndFrame, Present: after a successful BeginFrame.
    void DrawFrame();
    void DrawCursor(int x, int y);

    /// Plug-in and console parts (VarnekAppPlugins.cpp).
    void CreateConsole();
    void DestroyConsole();
    bool OnConsoleCommand(const AppEvent* event);
    /// WM_CHAR while the console is open.
    void OnConsoleChar(varnek::MessageWParam character);
    void DrawConsole(IRenderer* renderer);
    /// WM_PAINT without a renderer while the console is open.
    void PaintConsoleWithGdi();
    /// F3: a numbered screenshot through the renderer.
    void TakeScreenshotIfRequested();
    /// The file of screenshot number (1, 2, ...): shotN.tga in the program's
    /// folder; empty when there is none. A program that may not write there
    /// chooses another folder.
    virtual std::string ScreenshotPath(int32_t number);
    /// Shuts the renderer, sound and input down in that order, removes their
    /// services and frees their libraries; releases the asset loader.
    void ShutDownPlugins();
    /// Frees any plug-in library still loaded.
    void FreePluginLibraries();

    VariableRegistry m_variables;
    EventSource<AppEvent> m_appEvents;
    ConsoleCommandListener m_consoleCommandListener{*this};
    QueueListener m_queueListener{*this};
    EventSource<WindowEvent> m_windowEvents;

    std::string m_className = "VarnekWndClass";
    int32_t m_changeStateId = 0;
    int32_t m_pushStateId = 0;
    int32_t m_popStateId = 0;
    int32_t m_shutDownId = 0;
    HWND m_window = nullptr;
    float m_lastFrameTime = 0.0f;
    float m_stepClock = 0.0f;
    float m_stepLength = 0.05f;
    int32_t m_exitCode = 0;
    int32_t m_screenshotCounter = 0;
    std::string m_commandLine;
    std::string m_consoleInput;
    bool m_active = false;
    std::vector<std::string> m_arguments;
    int32_t m_iconId = 0;
    int32_t m_splashBitmapId = 0;
    IRenderer* m_renderer = nullptr;
    ISound* m_sound = nullptr;
    IInput* m_input = nullptr;
    TextureRegion m_cursorImage;
    IFont* m_consoleFont = nullptr;
    int32_t m_cursorHotSpotX = 0;
    int32_t m_cursorHotSpotY = 0;
    varnek::Rect m_cursorClip = {0, 0, 0, 0};
    bool m_consoleOpen = false;
    bool m_quitRequested = false;
    HMENU m_menu = nullptr;
    HINSTANCE m_instance = nullptr;
    HCURSOR m_arrowCursor = nullptr;
    HMODULE m_rendererLibrary = nullptr;
    HMODULE m_soundLibrary = nullptr;
    HMODULE m_inputLibrary = nullptr;
    bool m_cursorShown = true;
    bool m_rendererDrawsCursor = false;
    bool m_drawFrames = true;
    /// The console's lines and command words (Console.h).
    Console* m_console = nullptr;
    bool m_classRegistered = false;
    std::vector<std::string> m_pluginFolders;
};
