// The title screen's demo: after a while without a key on the menu the game
// plays road 1 by itself (the autopilot, through keys of its own) with
// "PRESS ANY KEY" over it. Any key ends it at the next fixed step and the
// menu below is there again as it was. The console variable "attract" set
// to 0 turns the demo off.
#pragma once

#include "framework/GameState.h"
#include "game/states/GSGame.h"
#include "game/replay/ReplayInput.h"

// Seconds without a key on the menu before the demo starts.
constexpr float kAttractIdleSeconds = 20;
// The console variable that turns the demo off with the value 0.
constexpr char kAttractVariable[] = "attract";

// Whether the demo may start (the console variable).
bool AttractEnabled();
// Whether the demo is on the screen: the menu below it reads no keys.
bool AttractShowing();
// Whether any key but F3 (screenshot) and F11 (console) went down since the
// previous update (or fixed step).
bool AnyGameKeyPressed();

class GSAttract : public GameState {
public:
    GSAttract() { name = "GSATTRACT"; }

    GameState* Clone() override { return new GSAttract; }
    void Enter() override;
    void Exit() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    void Tick() override;

    const GSGame& Demo() const { return m_game; }

private:
    GSGame m_game;
    ReplayInput m_keys;
    bool m_left = false;
    bool m_right = false;
    float m_stepClock = 0;
};
