// The game's application: starts the renderer, loads every mesh, texture,
// font and sound, starts input and sound and pushes the menu. Every frame it
// clears, draws the background, the states and the GUI; every update it
// moves the background and the GUI on; every fixed step it ends the program
// on Escape.
#pragma once

#include "framework/VarnekApp.h"
#include "game/autopilot/Autopilot.h"
#include "game/GameAssets.h"
#include "game/GameOptions.h"
#include "game/replay/ReplayDirector.h"
#include "game/player/Settings.h"
#include "platform/Win32Types.h"

#include <vector>

// The console variable naming the renderer library to start with, and the
// library used when it is not set or cannot start.
constexpr char kRendererVariable[] = "renderer";
constexpr char kDefaultRenderer[] = "gfxdrv.dll";

class GameApp : public VarnekApp {
public:
    bool InitInstance() override;
    void OnDestroy() override;
    void Draw(IRenderer* renderer) override;
    void Update(float seconds) override;
    void Tick() override;
    float PassTime(float measured) override;
    // Alt+Enter also flips the remembered full-screen setting.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Command-line behaviour for scripted runs (frames, fixed delta, seed,
    // scripted input). Set before Run.
    void Configure(const GameOptions& options);
    int64_t Passes() const { return m_passes; }
    ReplayDirector& Replay() { return m_replay; }
    SettingsKeeper& Settings() { return m_settings; }

private:
    friend class ReplayDirector;

    // Hears the renderer switches among the application events.
    class RendererSwitchListener : public IListener<AppEvent> {
    public:
        explicit RendererSwitchListener(GameApp& app) : m_app(app) {}
        bool OnEvent(const AppEvent* event) override;

    private:
        GameApp& m_app;
    };

    // Beside the program, or in the user's pictures folder when the
    // program's folder is read-only (an installed game).
    std::string ScreenshotPath(int32_t number) override;
    void RefreshServices();
    // Loads and starts the renderer library; null (with a line on standard
    // error, and no renderer left) when it cannot.
    IRenderer* StartRenderer(const char* library);
    // The render states and ambient light every frame of the game relies on.
    void SetUpRenderer(IRenderer* renderer);
    void LoadAssets();
    // A switched renderer shut the old one down, and with it every mesh,
    // texture and font it made: the assets, the GUI and the states forget
    // them at once, and they are loaded from the new renderer before its
    // first frame (ReloadRendererObjects, from Update and Draw).
    void OnRendererSwitched();
    void ReloadRendererObjects();
    void RunInputScript();
    // The settings read at start that the game acts on go through the held
    // values (HeldValues.h).
    void HoldSettings();
    // The settings that act on the window: full screen and its size.
    void ApplyWindowSettings();
    void TrackWindowSettings();

    RendererSwitchListener m_rendererSwitchListener{*this};
    // The assets as the last renderer made them, while a reload is due.
    GameAssets m_droppedAssets;
    bool m_reloadDue = false;

    SettingsKeeper m_settings;
    GameOptions m_options;
    std::vector<std::string> m_keysToRelease;
    int64_t m_passes = 0;
    ReplayDirector m_replay{*this};
    Autopilot m_autopilot;
};
