/// @file
/// An application with the usual start written once: the plug-ins, a font,
/// the first state, drawing every state, popping them at the end, and a main
/// that runs headless and scripted when asked. Header-only and optional: it is
/// a VarnekApp like any other.
#pragma once

#include "framework/Canvas.h"
#include "framework/GameState.h"
#include "framework/Startup.h"
#include "framework/State.h"
#include "framework/VarnekApp.h"
#include "framework/WindowStyle.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "platform/InputInjection.h"
#include "platform/SteppedClock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {

/// An application that starts the installed plug-ins (StartPlugins), creates the renderer's built-in font, requests
/// its first state, clears the frame and draws every state bottom to top, and pops its states when the window goes.
/// A program derives from it, passes the first state's name, and overrides Start for its own loading. Main creates
/// the window and runs the loop, and reads two options for repeatable runs (see Main).
class Application : public VarnekApp {
public:
    /// An application whose first state is the one registered as firstState, on a drawing surface of width x height.
    explicit Application(std::string firstState, int width = 640, int height = 480)
        : m_firstState(std::move(firstState)), m_width(width), m_height(height)
    {}

    /// The program's own start once the plug-ins run: textures, sounds, variables. False ends the program (exit code
    /// 1 unless it set another).
    virtual bool Start() { return true; }

    /// Starts the plug-ins and the font, calls Start and requests the first state.
    bool InitInstance() override
    {
        if (!VarnekApp::InitInstance() || !StartPlugins(*this, m_width, m_height))
            return false;
        m_font = GetRenderer()->CreateDefaultFont();
        if (!Start())
            return false;
        if (!m_firstState.empty())
            RequestChangeState(m_firstState);
        return true;
    }
    /// Pops every state while the plug-ins are still there.
    void OnDestroy() override { PopAllStates(); }
    /// Clears the frame and renders every state, bottom to top.
    void Draw(IRenderer* renderer) override
    {
        Canvas(renderer).Clear();
        for (GameState* state : States())
            state->Render(renderer);
    }
    /// Runs the script of Main's --input and ends a --frames run; a program that overrides it calls it.
    void Update(float seconds) override
    {
        static_cast<void>(seconds);
        ++m_passes;
        for (const ScriptedKey& key : m_script)
            if (key.pass == m_passes)
                InjectKey(GetWindow(), key.name.c_str(), key.down);
        if (m_frames > 0) {
            AdvanceSteppedClock(GetStepLength());
            if (m_passes >= m_frames)
                RequestQuit(0);
        }
    }

    /// The renderer's built-in font, made at the start (null before).
    IFont* Font() const { return m_font; }
    /// Whether the key (KeyCodes.h) is held; false without an input plug-in.
    bool KeyDown(int key) const { return GetInput() != nullptr && GetInput()->IsKeyDown(key); }
    /// Whether the key was pressed since the previous frame; false without an input plug-in.
    bool KeyPressed(int key) const { return GetInput() != nullptr && GetInput()->WasKeyPressed(key); }
    /// The passes of the main loop so far.
    long Passes() const { return m_passes; }

    /// What a program's main returns: reads the options, creates the main window titled title with the surface's
    /// client size and runs the loop. The options, for tests and other repeatable runs:
    ///   --frames N        the stepped clock moves one fixed step a pass, and the loop ends after N passes
    ///   --input SCRIPT    keys pressed by the program itself: PASS:down:KEY, PASS:up:KEY or PASS:tap:KEY (down at
    ///                     PASS, up at the next), separated by ';', with SDL's key names ("Space", "Left", "P")
    /// Another argument or a script that does not read ends the program with 2 and a line on standard error.
    int Main(int argc, char** argv, const char* title, WindowStyleBits style = kWindowStandard)
    {
        for (int i = 1; i < argc; ++i) {
            const bool hasValue = i + 1 < argc;
            if (hasValue && std::strcmp(argv[i], "--frames") == 0) {
                m_frames = std::strtol(argv[++i], nullptr, 10);
            } else if (hasValue && std::strcmp(argv[i], "--input") == 0) {
                if (!ReadScript(argv[++i])) {
                    std::fprintf(stderr, "%s: the input script does not read: %s\n", argv[0], argv[i]);
                    return 2;
                }
            } else {
                std::fprintf(stderr, "usage: %s [--frames N] [--input PASS:down|up|tap:KEY;...]\n", argv[0]);
                return 2;
            }
        }
        if (m_frames > 0)
            EnableSteppedClock(true);
        if (!CreateMainWindow(style, m_width, m_height, title, 0, 0, 0))
            return 1;
        return Run();
    }

private:
    struct ScriptedKey {
        long pass;
        bool down;
        std::string name;
    };

    bool ReadScript(std::string_view script)
    {
        while (!script.empty()) {
            const size_t end = script.find(';');
            const std::string_view item = script.substr(0, end);
            script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
            const size_t colon1 = item.find(':');
            const size_t colon2 = colon1 == std::string_view::npos ? colon1 : item.find(':', colon1 + 1);
            if (colon2 == std::string_view::npos)
                return false;
            const std::string pass(item.substr(0, colon1));
            const std::string_view action = item.substr(colon1 + 1, colon2 - colon1 - 1);
            const std::string key(item.substr(colon2 + 1));
            char* rest = nullptr;
            const long at = std::strtol(pass.c_str(), &rest, 10);
            if (pass.empty() || *rest != 0 || at < 1 || !IsKeyName(key.c_str()))
                return false;
            if (action == "down" || action == "tap")
                m_script.push_back({at, true, key});
            if (action == "up" || action == "tap")
                m_script.push_back({action == "tap" ? at + 1 : at, false, key});
            if (action != "down" && action != "up" && action != "tap")
                return false;
        }
        return true;
    }

    std::string m_firstState;
    int m_width;
    int m_height;
    IFont* m_font = nullptr;
    long m_frames = 0;
    long m_passes = 0;
    std::vector<ScriptedKey> m_script;
};

} // namespace varnek
