// Everything the game loads, held once for the whole process, and the
// animated background: 80 rotating star tiles over a slowly cycling colour.
#pragma once

#include <cstdint>

class IFont;
class IRenderer;
struct MeshData;
struct RendererObjectReplacements;
struct Texture;

struct GameAssets {
    int eggMesh = 0;
    int coinMesh = 0;
    int treeMesh = 0;
    int fenceMesh = 0;
    int rockMesh = 0;
    int moaiMesh = 0;
    Texture* titleTexture = nullptr;
    Texture* title2Texture = nullptr;
    Texture* splatTexture = nullptr;
    Texture* fxTexture = nullptr;
    Texture* eggsTexture = nullptr;
    Texture* grassTexture = nullptr;
    Texture* shadowTexture = nullptr;
    Texture* starTexture = nullptr;
    IFont* bigFont = nullptr;
    IFont* smallFont = nullptr;
    int32_t coinSound = 0;
    int32_t rollSound = 0;
    int32_t crackSound = 0;
    int32_t chickenSound = 0;
    int32_t roosterSound = 0;
    uint32_t currentColor;
    uint32_t targetColor;
    float colorTime = 0;
    float backgroundAngle = 0;

    GameAssets();

    // Turns the tiles, moves the colour blend on and hands the blended colour
    // to the renderer as its background (renderer may be null).
    void UpdateBackground(float seconds, IRenderer* renderer);
    void DrawBackground(IRenderer* renderer) const;

    // Forgets every mesh, texture and font: the renderer that made them has
    // been shut down. Sounds and the background stay.
    void ForgetRendererObjects();
    // Pairs every font and texture of before with the one that now holds its
    // place in this record.
    RendererObjectReplacements ReplacementsOf(const GameAssets& before) const;
};

// The one asset record, created on first use.
GameAssets& GetGameAssets();

// The coin: a disc of radius 0.3 and thickness 0.1 about the y axis, yellow
// faces and an orange rim. The caller owns the result.
MeshData* BuildCoinMesh();
