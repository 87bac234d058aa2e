/*
 * Plays a demo by driving an inner GSGame with made-up key presses. Tick looks at the demo's road
 * and feeds key changes into m_keys; Update advances m_keys and then the game, which hears them
 * because a DemoServices object puts them into the shared game services for the length of the
 * call. A real key press posts the event that removes this state. g_showing is true from Enter to
 * Exit.
 */
#include "game/states/GSAttract.h"

#include "framework/CEventQueue.h"
#include "framework/IEnvironment.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/IFont.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "game/autopilot/Autopilot.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "game/player/KeyBindings.h"

#include <string>

namespace {

bool g_showing = false;

// The demo's game hears its own keys and makes no sound.
class DemoServices {
public:
    explicit DemoServices(IInput* keys) : m_saved(GetGameServices())
    {
        GetGameServices().input = keys;
        GetGameServices().sound = nullptr;
    }
    // The whole struct is put back, so a change made to the services during this object's life is
    // undone at the end of the scope.
    ~DemoServices() { GetGameServices() = m_saved; }

private:
    GameServices m_saved;
};

void Press(ReplayInput& keys, int key, bool down)
{
    keys.Feed({down ? kInputKeyDown : kInputKeyUp, static_cast<int16_t>(key), 0, 0});
}

} // namespace

bool AttractEnabled()
{
    const auto* variables = static_cast<const VariableRegistry*>(
        static_cast<const IService*>(GetEnvironment()->GetService("GlobalRegistry")));
    if (variables == nullptr)
        return true;
    const std::string* value = variables->Get(kAttractVariable);
    // Just the exact text "0" turns the demo off; without a registry or the variable it is on.
    return value == nullptr || *value != "0";
}

bool AttractShowing()
{
    return g_showing;
}

bool AnyGameKeyPressed()
{
    // The screenshot and console keys work anywhere and count for nothing.
    for (int key = 1; key < 256; ++key)
        if (key != kKeyF3 && key != kKeyF11 && GameKeyPressed(key))
            return true;
    return false;
}

void GSAttract::Enter()
{
    g_showing = true;
    m_keys.Init(nullptr, nullptr);
    DemoServices demo(&m_keys);
    // The demo flag keeps RecordResult from entering a result, and the road number must be set
    // before StartAttempt, which builds the road from it.
    m_game.SetDemo(true);
    m_game.SetRoadNumber(1);
    m_game.StartAttempt();
    if (IRenderer* renderer = GetGameServices().renderer)
        m_game.SetUpRenderer(renderer);
}

void GSAttract::Exit()
{
    // With the sound taken out, the game's Exit stops no sounds.
    DemoServices demo(&m_keys);
    m_game.Exit();
    g_showing = false;
}

void GSAttract::Tick()
{
    // Asked before the services are swapped, since afterwards the demo's own keys would be in
    // place of the player's.
    if (AnyGameKeyPressed()) {
        GetGlobalQueue()->Post("App.PopState");
        return;
    }
    // The demo's own keys, decided at the fixed step as a player's are.
    DemoServices demo(&m_keys);
    bool wantLeft = false, wantRight = false;
    bool space = false;
    if (m_game.GetReady() || m_game.Failed() || m_game.WellDone()) {
        space = true;
    } else {
        const Steer steer = ChooseSteer(LookAtRoad(m_game));
        wantLeft = steer == Steer::kLeft;
        wantRight = steer == Steer::kRight;
    }
    if (space) {
        // Down and up go in together, so that Space is never left held and the next tick can press
        // it anew.
        Press(m_keys, BoundKey(GameAction::Space), true);
        Press(m_keys, BoundKey(GameAction::Space), false);
    }
    // Only changes are fed. Going from left to right in one tick feeds left up, then right down;
    // while the demo waits in a phase both wishes are false, which releases a held key.
    if (wantLeft != m_left)
        Press(m_keys, BoundKey(GameAction::Left), m_left = wantLeft);
    if (wantRight != m_right)
        Press(m_keys, BoundKey(GameAction::Right), m_right = wantRight);
}

void GSAttract::Update(float seconds)
{
    DemoServices demo(&m_keys);
    m_keys.Update(seconds);
    m_game.Update(seconds);
}

void GSAttract::Render(IRenderer* renderer)
{
    if (!renderer)
        return;
    // The demo covers the menu: the road is drawn over the background.
    m_game.Render(renderer);
    const GameAssets& assets = GetGameAssets();
    if (!assets.bigFont)
        return;
    const std::string text = "PRESS ANY KEY";
    const int w = assets.bigFont->TextWidth(text);
    renderer->DrawText(assets.bigFont, (renderer->GetWidth() - w) / 2, renderer->GetHeight() - 90, &text, 0xFFFFFFFF,
                       0);
}
