/*
 * Reduces the state of a running game to one 64-bit number, so that two runs can be compared pass
 * by pass. HashGameState feeds the clocks, the background and then each state in turn into a
 * Digest; HashPlay adds the details of a run, for the real game and the menu's demo alike. Adding,
 * dropping or reordering a value changes the result, so only hashes made by the same sequence
 * compare.
 */
#include "game/StateHash.h"

#include "game/Egg.h"
#include "game/GSAttract.h"
#include "game/GSChooseNumber.h"
#include "game/GSGame.h"
#include "game/GSMenu.h"
#include "game/GameApp.h"
#include "game/GameAssets.h"
#include "game/GameObject.h"

#include <cstring>
#include <string>

namespace {

// FNV-1a over the bytes of each value, in a fixed order.
class Digest {
public:
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= p[i];
            m_value *= 1099511628211ull;
        }
    }
    // Widened to 64 bits, so each integer adds eight bytes whatever its own type.
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // Hashes the exact bits, with no tolerance: even 0.0 and -0.0 give different results.
    void Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Bytes(&bits, 4);
    }
    void Vector(const vector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Text(const std::string& text)
    {
        // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
        // "bc" hash differently.
        Int(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

void HashPlay(Digest& d, const GSGame& game)
{
    d.Int(game.RoadNumber());
    d.Int(game.Coins());
    d.Int(game.Rows());
    // One bit for each flag, so every combination is distinct; failed with get-ready gives 3.
    d.Int((game.Failed() ? 1 : 0) | (game.GetReady() ? 2 : 0) | (game.WellDone() ? 4 : 0));
    d.Float(game.PhaseTime());
    d.Float(game.SpeedUpTime());
    d.Text(game.Message());
    // Objects count in list order, so the same objects in another order give another hash.
    for (const auto& object : game.Objects()) {
        d.Int(object->kind);
        d.Int(object->dead ? 1 : 0);
        d.Vector(object->Position());
        const matrix4 world = object->transform.GetWorldMatrix();
        d.Bytes(world.m, sizeof world.m);
    }
    if (const Egg* egg = game.GetEgg()) {
        d.Float(egg->heading);
        d.Float(egg->speed);
    }
}

} // namespace

uint64_t HashGameState(const GameApp& app)
{
    Digest d;
    d.Int(app.Passes());
    d.Float(app.GetStepClock());
    d.Float(app.GetLastFrameTime());
    d.Int(app.IsConsoleOpen() ? 1 : 0);
    const GameAssets& assets = GetGameAssets();
    d.Float(assets.backgroundAngle);
    d.Float(assets.colorTime);
    d.Int(assets.currentColor);
    d.Int(assets.targetColor);
    for (GameState* state : app.States()) {
        // The name is hashed for every state; a state of none of the types below adds nothing
        // more.
        d.Text(state->name);
        if (const auto* game = dynamic_cast<const GSGame*>(state))
            HashPlay(d, *game);
        else if (const auto* menu = dynamic_cast<const GSMenu*>(state))
            d.Float(menu->TitleSlide().Value());
        else if (const auto* chooser = dynamic_cast<const GSChooseNumber*>(state))
            d.Int(chooser->Road());
        else if (const auto* attract = dynamic_cast<const GSAttract*>(state))
            HashPlay(d, attract->Demo());
    }
    return d.Value();
}
