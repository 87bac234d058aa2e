// The title screen: the title slides in from below, a picture of eggs, the
// four key choices and the instructions. P plays road 1, N opens the road
// chooser, O the settings, Escape ends the program.
#pragma once

#include "framework/Events.h"
#include "framework/GameState.h"
#include "framework/IListener.h"
#include "game/maths/EaseTween.h"
#include "game/formats/ScoreTable.h"

#include <string>

class GSMenu : public GameState, public IListener<Event> {
public:
    // The menu the application pushes at start-up has an empty name; the
    // ones made by the class registry or by Clone are called "GSMENU".
    explicit GSMenu(const char* stateName = "GSMENU") { name = stateName; }

    GameState* Clone() override;
    void Enter() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    bool OnEvent(const Event*) override { return false; }

    const EaseTween& TitleSlide() const { return m_titleSlide; }

private:
    EaseTween m_titleSlide;
    // Stays empty: the menu shows no scores.
    ScoreTable m_scores;
    // The best result of the road last played, as shown; empty for none.
    std::string m_bestLine;
    // That road's best run kept as a replay; empty for none.
    std::string m_bestReplay;
    // Seconds without a key; the demo starts after kAttractIdleSeconds.
    float m_idleTime = 0;
};
