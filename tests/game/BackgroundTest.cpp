/*
 * Checks the moving backdrop that GameAssets draws and recolours, using renderers that record
 * calls instead of showing anything. One test draws the tiles and compares the quads' centres and
 * colours with a computed grid. The others advance the time through UpdateBackground and read the
 * background colour back from the recorded render states.
 */
#include "support/RecordingRenderer.h"

#include "game/maths/GameRandom.h"
#include "game/maths/ColorMath.h"
#include "game/GameAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Records the centre of every quad drawn.
class QuadRecorder : public RecordingRenderer {
public:
    void DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3, const TextureRegion*,
                  uint32_t colour, int, int, int, int) override
    {
        float x = (p0[0] + p1[0] + p2[0] + p3[0]) / 4;
        float y = (p0[1] + p1[1] + p2[1] + p3[1]) / 4;
        // Rounding absorbs the float error of the rotated corners, so centres compare as whole
        // pixels; tiles on the same spot would collapse into one entry.
        centres.insert({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
        colours.insert(colour);
        // Every tile is 74 pixels across, whatever its rotation.
        EXPECT_NEAR(std::hypot(p0[0] - p3[0], p0[1] - p3[1]), 74 * std::sqrt(2.0), 1e-3);
        ++quads;
    }
    std::set<std::pair<int, int>> centres;
    std::set<uint32_t> colours;
    int quads = 0;
};

// Searches backwards because one renderer gathers the states of several updates; 0 means no
// background was set.
uint32_t LastBackground(const RecordingRenderer& renderer)
{
    auto states = renderer.Of(RecordingRenderer::Op::State);
    for (auto it = states.rbegin(); it != states.rend(); ++it)
        if (it->value == kRenderStateBackground)
            return it->stateValue;
    return 0;
}

} // namespace

TEST(Background, EightyStaggeredTiles)
{
    GameAssets assets;
    // A slanted angle shows that tiles turn about their own centres, leaving the grid unmoved.
    assets.backgroundAngle = 33;
    QuadRecorder renderer;
    assets.DrawBackground(&renderer);
    EXPECT_EQ(renderer.quads, 80);
    EXPECT_EQ(renderer.centres.size(), 80u);
    EXPECT_EQ(renderer.colours, std::set<uint32_t>{0x80808080u});
    for (int r = 0; r < 8; ++r)
        for (int a = 0; a <= 18; a += 2) {
            // Odd rows shift right by 30, half the spacing of 60: r = 1, a = 2 gives (130, 95).
            int x = 40 + 30 * (a + r % 2);
            int y = 40 + 55 * r;
            EXPECT_EQ(renderer.centres.count({x, y}), 1u) << x << ", " << y;
        }
}

TEST(Background, ColourStepsOnePercentEveryFifthOfASecond)
{
    GameAssets assets;
    RecordingRenderer renderer;
    const uint32_t from = ScaleColor(0xFFD998CA, 75);
    const uint32_t to = ScaleColor(0xFF69AD86, 75);
    assets.UpdateBackground(0.1f, &renderer);
    EXPECT_EQ(LastBackground(renderer), from);
    assets.UpdateBackground(0.1f, &renderer);
    EXPECT_EQ(LastBackground(renderer), BlendColor(from, to, 1));
    // The time now totals 10 s, and 10 / 0.2 gives 50 steps of one percent.
    assets.UpdateBackground(9.8f, &renderer);
    EXPECT_EQ(LastBackground(renderer), BlendColor(from, to, 50));
    EXPECT_NEAR(assets.backgroundAngle, 200, 1e-3);
}

TEST(Background, ExactlyTwentySecondsStartsANewBlend)
{
    GameRandom::Seed(3);
    GameAssets assets;
    RecordingRenderer renderer;
    const uint32_t to = ScaleColor(0xFF69AD86, 75);
    assets.UpdateBackground(20, &renderer);
    EXPECT_EQ(assets.currentColor, to);
    // The finished blend's target becomes the current colour and the clock restarts with nothing
    // left over.
    EXPECT_EQ(assets.colorTime, 0);
    EXPECT_EQ(LastBackground(renderer), to);
    // The new target is one of the table's colours at 75 %.
    const uint32_t table[] = {0xFF67B7C7, 0xFFD998CA, 0xFF69AD86, 0xFFCD7E9B, 0xFFCD7E82,
                              0xFFCDA87E, 0xFFCDBF7E, 0xFFAECD7E, 0xFF7ECD86, 0xFF7E8DCD};
    // Any table colour passes, so the check does not depend on which one the seed yields.
    bool found = false;
    for (uint32_t colour : table)
        found = found || ScaleColor(colour, 75) == assets.targetColor;
    EXPECT_TRUE(found);
}
