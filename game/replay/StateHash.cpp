/*
 * Reduces the simulated state to one 64-bit number by feeding its values, in a fixed order, to a
 * digest. HashGameState picks the digest class from the format version; Hash then walks the loop's
 * clocks, the background's values and the state stack, and passes a game, played or demo, on to
 * HashPlay. Both digest classes offer the same methods, so the walk is written once as templates.
 * The order of the calls and the bits each method mixes in make up the result: changing either
 * makes existing recordings disagree.
 */
#include "game/replay/StateHash.h"

#include "game/play/Egg.h"
#include "game/states/GSAttract.h"
#include "game/states/GSChooseNumber.h"
#include "game/states/GSGame.h"
#include "game/states/GSMenu.h"
#include "game/GameApp.h"
#include "game/GameAssets.h"
#include "game/play/GameObject.h"

#include <cstring>
#include <string>

namespace {

// The digest of format version 1: FNV-1a over the bytes of each value, in a
// fixed order.
class ByteDigest {
public:
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= p[i];
            m_value *= 1099511628211ull;
        }
    }
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    void Float(float v)
    {
        // The bits are hashed and not the number, so that even 0.0 and -0.0 count as different.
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
        // The length goes in first, so that two texts in a row cannot run together: "ab", "c" and
        // "a", "bc" give different input.
        Int(static_cast<int64_t>(text.size()));
        Bytes(text.data(), text.size());
    }
    // An object's place, turn and size, as the world matrix they make.
    void Placement(const Transform3D& transform)
    {
        const matrix4 world = transform.GetWorldMatrix();
        Bytes(world.m, sizeof world.m);
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 14695981039346656037ull;
};

// The digest of later versions: a value at a time rather than a byte at a
// time, and an object's placement as the vectors it is kept as rather than
// the matrix made from them (which costs more to make than to hash).
class WordDigest {
public:
    void Word(uint64_t w)
    {
        m_value = (m_value ^ w) * 0x9E3779B97F4A7C15ull;
        // A multiplication carries changes only towards the higher bits; the shift brings them
        // back down to the low ones.
        m_value ^= m_value >> 29;
    }
    void Int(int64_t v) { Word(static_cast<uint64_t>(v)); }
    void Float(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Word(bits);
    }
    void Vector(const vector3& v)
    {
        uint32_t x, y, z;
        std::memcpy(&x, &v.x, 4);
        std::memcpy(&y, &v.y, 4);
        std::memcpy(&z, &v.z, 4);
        Word(x | (static_cast<uint64_t>(y) << 32));
        Word(z);
    }
    void Text(const std::string& text)
    {
        Int(static_cast<int64_t>(text.size()));
        // Eight characters make a word, and the last word is filled up with zero bytes. A text of
        // 10 characters gives its length, one full word and one word with 2 characters.
        for (size_t at = 0; at < text.size(); at += 8) {
            uint64_t w = 0;
            std::memcpy(&w, text.data() + at, text.size() - at < 8 ? text.size() - at : 8);
            Word(w);
        }
    }
    void Placement(const Transform3D& transform)
    {
        Vector(transform.GetDirection());
        Vector(transform.GetUp());
        Vector(transform.GetScale());
    }
    uint64_t Value() const { return m_value ^ (m_value >> 31); }

private:
    uint64_t m_value = 14695981039346656037ull;
};

template <class Digest>
void HashPlay(Digest& d, const GSGame& game)
{
    d.Int(game.RoadNumber());
    d.Int(game.Coins());
    d.Int(game.Rows());
    // Three flags share one value: failed adds 1, get ready 2, well done 4.
    d.Int((game.Failed() ? 1 : 0) | (game.GetReady() ? 2 : 0) | (game.WellDone() ? 4 : 0));
    d.Float(game.PhaseTime());
    d.Float(game.SpeedUpTime());
    d.Text(game.Message());
    for (const auto& object : game.Objects()) {
        d.Int(object->kind);
        d.Int(object->dead ? 1 : 0);
        d.Vector(object->Position());
        d.Placement(object->transform);
    }
    // The egg's place is already in as one of the objects; its heading and speed are not part of
    // that and follow here.
    if (const Egg* egg = game.GetEgg()) {
        d.Float(egg->heading);
        d.Float(egg->speed);
    }
}

template <class Digest>
uint64_t Hash(const GameApp& app)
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
    // A state of none of the kinds below adds just its name.
    for (GameState* state : app.States()) {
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

} // namespace

uint64_t HashGameState(const GameApp& app, int formatVersion)
{
    return formatVersion <= 1 ? Hash<ByteDigest>(app) : Hash<WordDigest>(app);
}
