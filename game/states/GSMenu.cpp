/*
 * Runs the title screen in three steps. Enter starts the title slide and looks up the best result
 * and kept replay of the road in "last_road". Update turns keys into events posted on the global
 * queue, so the state change itself happens elsewhere, and Render draws from what Enter stored.
 * The two strings filled by Enter decide whether the extra lines appear and whether W does
 * anything. While the demo shows, Update and Render both return at once and the menu stands still.
 */
#include "game/states/GSMenu.h"

#include "framework/CEventQueue.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/TextureRegion.h"
#include "game/player/BestResults.h"
#include "game/states/GSAttract.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "game/replay/HeldValues.h"
#include "game/replay/ReplayDirector.h"
#include "game/TextFormat.h"
#include "imaging/TextToInt64.h"

#include <filesystem>
#include <string>

// The idle time is not copied, so a copy starts its wait for the demo from zero.
GameState* GSMenu::Clone()
{
    GSMenu* copy = new GSMenu("GSMENU");
    copy->parameters = parameters;
    copy->m_titleSlide = m_titleSlide;
    copy->m_scores.Copy(m_scores);
    copy->m_bestLine = m_bestLine;
    copy->m_bestReplay = m_bestReplay;
    return copy;
}

void GSMenu::Enter()
{
    // Both ends are y positions: Render uses the tween's value as the top of the title, which
    // travels from 640 up to 60.
    m_titleSlide.start = 640;
    m_titleSlide.end = 60;
    m_titleSlide.duration = 2;
    m_titleSlide.Reset();
    // The best of the road played last, read once per visit.
    m_bestLine.clear();
    // Cleared before the lookup because every failed step below just leaves the strings empty, and
    // a value from an earlier visit or a copied state would otherwise stay on screen.
    m_bestReplay.clear();
    const VariableRegistry* variables = GameVariables();
    const std::string* road = variables ? variables->Get("last_road") : nullptr;
    if (road != nullptr && !road->empty()) {
        BestResults best;
        const int number = static_cast<int>(TextToInt64(road->c_str(), 10));
        best.Load(number);
        if (const BestResult* top = best.Best())
            m_bestLine = TextFormat("Best of road %1%: %2%, %3% coins in %4%", number, top->name, top->coins,
                                    FormatRunTime(top->milliseconds))
                             .Str();
        const std::string replay = ReplayDirector::BestReplayPath(number);
        // The short circuit matters: with no best result or no replay path, RunValues is not asked
        // at all. The answer travels as text, "1" for an existing regular file and empty
        // otherwise, under a key that holds the road number, such as "best_replay 7".
        const bool kept = !m_bestLine.empty() && !replay.empty() &&
                          RunValues().Read("best_replay " + std::to_string(number), [&replay] {
                              return std::string(std::filesystem::is_regular_file(replay) ? "1" : "");
                          }) == "1";
        if (kept)
            m_bestReplay = replay;
    }
}

void GSMenu::Update(float seconds)
{
    // Under the demo the menu waits as it is.
    if (AttractShowing())
        return;
    // A single key press throws away the whole wait; only an unbroken stretch without keys adds up
    // to the demo.
    m_idleTime = AnyGameKeyPressed() ? 0 : m_idleTime + seconds;
    if (m_idleTime >= kAttractIdleSeconds && AttractEnabled()) {
        // Reset before the push, or the next Update to get this far would still be over the limit
        // and push the demo again.
        m_idleTime = 0;
        GetGlobalQueue()->Post("App.PushState", "GSAttract");
    }
    if (GameKeyPressed(kKeyP))
        GetGlobalQueue()->Post("App.ChangeState", "GSGame");
    if (GameKeyPressed(kKeyN))
        GetGlobalQueue()->Post("App.ChangeState", "GSChooseNumber");
    if (GameKeyPressed(kKeyO))
        GetGlobalQueue()->Post("App.ChangeState", "GSSettings");
    // Watching the best run ends this run; the program starts again playing
    // it back, and once more for the game when it is over.
    if (GameKeyPressed(kKeyW) && !m_bestReplay.empty()) {
        SetWatchRequest(m_bestReplay);
        GetGlobalQueue()->Post("App.ShutDown");
    }
    if (GameKeyPressed(kKeyEscape))
        GetGlobalQueue()->Post("App.ShutDown");
    // Reached only when no demo is showing, so a slide interrupted by the demo goes on from where
    // it stopped.
    m_titleSlide.Advance(seconds);
}

void GSMenu::Render(IRenderer* renderer)
{
    // The demo covers the whole screen.
    if (!renderer || AttractShowing())
        return;
    const GameAssets& assets = GetGameAssets();
    renderer->SetBlendMode(kBlendAlpha);

    TextureRegion eggs;
    eggs.texture = assets.eggsTexture;
    eggs.width = 256;
    eggs.height = 256;
    eggs.UpdateCoordinates();
    renderer->DrawSprite(20, 204, &eggs, 0xFFFFFFFF, -1, -1, -1, 0);

    auto text = [renderer](IFont* font, int x, int y, const std::string& line) {
        renderer->DrawText(font, x, y, &line, 0xFFFFFFFF, 0);
    };
    text(assets.bigFont, 290, 180, "P PLAY");
    text(assets.bigFont, 290, 210, "N CHOOSE ROAD");
    text(assets.bigFont, 290, 240, "O SETTINGS");
    text(assets.bigFont, 290, 270, "ESC QUIT");
    text(assets.smallFont, 300, 320, "Control the egg with the cursor keys, press SPACE");
    text(assets.smallFont, 300, 340, "to skip the delaying scenes.");
    text(assets.smallFont, 300, 360, "Survive as long as possible while collecting coins.");
    text(assets.smallFont, 300, 380, "Picking 50 coins will advance you to the next road.");
    text(assets.smallFont, 300, 400, "Every road needs you to get one coin more.");
    if (!m_bestLine.empty())
        text(assets.smallFont, 300, 430, m_bestLine);
    // A replay is kept only together with a best line, so "that run" refers to the line drawn just
    // above.
    if (!m_bestReplay.empty())
        text(assets.smallFont, 300, 450, "W watches that run again.");

    renderer->SetBlendMode(kBlendAlphaSprite);
    const int y = static_cast<int>(m_titleSlide.Value());
    // The title is two pieces side by side, 256 and 104 wide, centred as one of 360. On a screen
    // 640 wide x is 140, the second piece starts at 396 and the title ends at 500.
    const int x = (renderer->GetWidth() - 360) / 2;
    TextureRegion title;
    title.texture = assets.titleTexture;
    title.width = 256;
    title.height = 64;
    title.UpdateCoordinates();
    renderer->DrawSprite(x, y, &title, 0xFFFFFFFF, -1, -1, -1, 0);
    TextureRegion title2;
    title2.texture = assets.title2Texture;
    title2.width = 104;
    title2.height = 64;
    title2.UpdateCoordinates();
    renderer->DrawSprite(x + 256, y, &title2, 0xFFFFFFFF, -1, -1, -1, 0);
}
