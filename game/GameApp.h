// The game's application: starts the renderer, loads every mesh, texture,
// font and sound, starts input and sound and pushes the menu. Every frame it
// clears, draws the background, the states and the GUI; every update it
// moves the background and the GUI on; every fixed step it ends the program
// on Escape.
#pragma once

#include "framework/VarnekApp.h"
#include "game/GameOptions.h"

#include <vector>

class GameApp : public VarnekApp {
public:
    bool InitInstance() override;
    void OnDestroy() override;
    void Draw(IRenderer* renderer) override;
    void Update(float seconds) override;
    void Tick() override;

    // Command-line behaviour for scripted runs (frames, fixed delta, seed,
    // scripted input). Set before Run.
    void Configure(const GameOptions& options);
    int64_t Passes() const { return m_passes; }

private:
    void RefreshServices();
    void LoadAssets();
    void RunInputScript();

    GameOptions m_options;
    std::vector<std::string> m_keysToRelease;
    int64_t m_passes = 0;
};
