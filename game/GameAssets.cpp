/*
 * Keeps the process-wide asset record, animates and draws the star background, and builds the coin
 * mesh. UpdateBackground advances the angle and the colour blend; DrawBackground then places the
 * tiles from that angle. For a change of renderer, ReplacementsOf needs a copy of the record made
 * before ForgetRendererObjects clears it, and compares that copy with the slots as refilled. Both
 * walk the same member tables for textures and fonts.
 */
#include "game/GameAssets.h"

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "game/maths/ColorMath.h"
#include "game/formats/MeshFile.h"
#include "game/maths/matrix4.h"
#include "gui/GuiRoot.h"
#include "game/maths/GameRandom.h"

#include <cmath>
#include <cstdlib>

namespace {

const uint32_t kBackgroundColors[10] = {
    0xFF67B7C7, 0xFFD998CA, 0xFF69AD86, 0xFFCD7E9B, 0xFFCD7E82,
    0xFFCDA87E, 0xFFCDBF7E, 0xFFAECD7E, 0xFF7ECD86, 0xFF7E8DCD,
};

} // namespace

GameAssets::GameAssets() : currentColor(ScaleColor(0xFFD998CA, 75)), targetColor(ScaleColor(0xFF69AD86, 75)) {}

GameAssets& GetGameAssets()
{
    static GameAssets assets;
    return assets;
}

void GameAssets::UpdateBackground(float seconds, IRenderer* renderer)
{
    // Degrees: a full turn takes 18 seconds.
    backgroundAngle += 20 * seconds;
    colorTime += seconds;
    if (colorTime >= 20) {
        currentColor = targetColor;
        // The draw happens with or without a renderer, so a run without one takes the same numbers
        // from GameRandom. It may pick the colour just reached, which then holds for 20 seconds.
        int k = GameRandom::Next() % 10;
        targetColor = ScaleColor(kBackgroundColors[k], 75);
        colorTime = 0;
    }
    // colorTime is below 20 here, so the blend step runs from 0 to 99; 7 seconds give 35.
    if (renderer)
        renderer->SetRenderState(kRenderStateBackground,
                                 BlendColor(currentColor, targetColor, static_cast<int>(colorTime * 5)), 0);
}

void GameAssets::DrawBackground(IRenderer* renderer) const
{
    if (!renderer)
        return;
    matrix4 identity = matrix4::Identity();
    // Tile positions are in a fixed 640 by 480 space, whatever the window's size. The tiles' depth
    // of 1 lies between the near and far planes.
    matrix4 projection = matrix4::OrthoOffCenter(0, 640, 0, 480, 0.1f, 100);
    renderer->SetTransform(kTransformWorld, identity.m);
    renderer->SetTransform(kTransformProjection, projection.m);
    renderer->SetTransform(kTransformView, identity.m);
    renderer->SetBlendMode(kBlendAlphaFill);
    renderer->SetRenderState(kRenderStateDepthOff, 1, 0);

    TextureRegion region;
    region.texture = starTexture;
    region.width = 128;
    region.height = 128;
    region.flags = kRegionAlphaBlend | kRegionSmooth;
    region.UpdateCoordinates();

    const float radians = -backgroundAngle * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float corners[4][2] = {{-37, -37}, {37, -37}, {-37, 37}, {37, 37}};
    // Ten columns 60 apart and eight rows 55 apart, odd rows shifted by 30. For a = 2 and r = 1
    // the centre is x = 40 + 30 * 3 = 130, y = 95; r = 8 reaches 480 and ends the column.
    for (int a = 0; a <= 18; a += 2) {
        for (int r = 0;; ++r) {
            float y = 40.0f + 55.0f * r;
            if (y >= 480)
                break;
            float x = 40.0f + 30.0f * (a + (r % 2));
            float points[4][3];
            for (int i = 0; i < 4; ++i) {
                points[i][0] = x + corners[i][0] * c - corners[i][1] * s;
                points[i][1] = y + corners[i][0] * s + corners[i][1] * c;
                points[i][2] = 1.0f;
            }
            renderer->DrawQuad(points[0], points[1], points[2], points[3], &region, 0x80808080, 0, 0, 0, -1);
        }
    }
}

namespace {

// A texture member added to GameAssets must be listed here too, or it keeps its old pointer after
// ForgetRendererObjects and is left out of ReplacementsOf.
Texture* GameAssets::*const kTextureSlots[] = {
    &GameAssets::titleTexture, &GameAssets::title2Texture, &GameAssets::splatTexture,  &GameAssets::fxTexture,
    &GameAssets::eggsTexture,  &GameAssets::grassTexture,  &GameAssets::shadowTexture, &GameAssets::starTexture,
};
IFont* GameAssets::*const kFontSlots[] = {&GameAssets::bigFont, &GameAssets::smallFont};
int GameAssets::*const kMeshSlots[] = {
    &GameAssets::eggMesh,   &GameAssets::coinMesh, &GameAssets::treeMesh,
    &GameAssets::fenceMesh, &GameAssets::rockMesh, &GameAssets::moaiMesh,
};

} // namespace

void GameAssets::ForgetRendererObjects()
{
    for (auto slot : kTextureSlots)
        this->*slot = nullptr;
    for (auto slot : kFontSlots)
        this->*slot = nullptr;
    for (auto slot : kMeshSlots)
        this->*slot = 0;
}

RendererObjectReplacements GameAssets::ReplacementsOf(const GameAssets& before) const
{
    RendererObjectReplacements replacements;
    // Slots empty in before are skipped, so null never becomes a key. The new value may still be
    // null when the slot was not filled again.
    for (auto slot : kTextureSlots)
        if (before.*slot)
            replacements.textures[before.*slot] = this->*slot;
    for (auto slot : kFontSlots)
        if (before.*slot)
            replacements.fonts[before.*slot] = this->*slot;
    return replacements;
}

MeshData* BuildCoinMesh()
{
    MeshData* mesh = new MeshData;
    mesh->AddVertex(0, -0.05f, 0);
    mesh->AddVertex(0, 0.05f, 0);
    // Vertices 0 and 1 are the centres; rim step i, at 30 degrees each, adds vertex 2 + 2i below
    // and 3 + 2i above.
    for (int i = 0; i < 12; ++i) {
        float a = i * 0.5235987f;
        float s = std::sin(a);
        float c = std::cos(a);
        mesh->AddVertex(0.3f * s, -0.05f, 0.3f * c);
        mesh->AddVertex(0.3f * s, 0.05f, 0.3f * c);
    }
    auto addFace = [mesh](uint32_t a, uint32_t b, uint32_t c, uint32_t color) {
        MeshFace face;
        face.index[0] = a;
        face.index[1] = b;
        face.index[2] = c;
        face.color[0] = face.color[1] = face.color[2] = color;
        mesh->AddFace(face);
    };
    for (uint32_t k = 1; k <= 12; ++k) {
        // Joins rim pair k - 1 (vertices 2k and 2k + 1) to pair j. At k = 12, j wraps to 0, so
        // vertices 24 and 25 meet 2 and 3 and the ring closes. The index orders make all four
        // faces point outward by the right-hand rule.
        uint32_t j = k % 12;
        addFace(2 + 2 * j, 2 * k, 0, 0xFFFFFF00);
        addFace(2 * k + 1, 3 + 2 * j, 1, 0xFFFFFF00);
        addFace(2 * k, 2 + 2 * j, 2 * k + 1, 0xFFFFA000);
        addFace(2 * k + 1, 2 + 2 * j, 3 + 2 * j, 0xFFFFA000);
    }
    ComputeFaceNormals(*mesh, false);
    mesh->ComputeBounds();
    return mesh;
}
