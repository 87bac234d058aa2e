/*
 * Pins down the small helpers the game builds on: percentage colour maths, an easing slide, the
 * road's random sequence, a tile grid and text placeholders. Each test feeds fixed inputs and
 * compares with values worked out by hand. The random and grid tests carry state from one step to
 * the next, so their calls cannot be reordered freely.
 */
#include "game/maths/ColorMath.h"
#include "game/maths/EaseTween.h"
#include "game/play/RoadRandom.h"
#include "game/TextFormat.h"
#include "game/play/TileGrid.h"

#include <gtest/gtest.h>

TEST(ColorMath, ScaleCapsChannelsAndKeepsAlpha)
{
    // Each channel is multiplied by the percentage and rounded down: 0xD9 is 217, 75 percent is
    // 162.75, and 162 is 0xA2.
    EXPECT_EQ(ScaleColor(0xFFD998CA, 75), 0xFFA27297u);
    // Doubling 0x80 gives 256, which must stop at 0xFF instead of carrying into the neighbouring
    // channel.
    EXPECT_EQ(ScaleColor(0x80FF8000, 200), 0x80FFFF00u);
    EXPECT_EQ(ScaleColor(0x12345678, 0), 0x12000000u);
}

TEST(ColorMath, BlendIncludesAlphaAndHitsEnds)
{
    EXPECT_EQ(BlendColor(0xFF000000, 0x00FFFFFF, 0), 0xFF000000u);
    EXPECT_EQ(BlendColor(0xFF000000, 0x00FFFFFF, 100), 0x00FFFFFFu);
    // (50 * 0xC8 + 50 * 0x64) / 100 = 0x96 in every channel.
    EXPECT_EQ(BlendColor(0x64646464, 0xC8C8C8C8, 50), 0x96969696u);
}

TEST(EaseTween, MenuTitleSlide)
{
    EaseTween slide;
    slide.start = 640;
    slide.end = 60;
    slide.duration = 2;
    EXPECT_FLOAT_EQ(slide.Reset(), 640);
    float afterOne = slide.Advance(1);
    // The slide follows a quarter sine: half of the duration is an angle of pi/4, so 640 - 580 *
    // 0.7071 is about 229.88, which the cast below cuts to 229.
    EXPECT_NEAR(afterOne, 640 - 580 * std::sin(3.14159265 / 4), 0.01);
    EXPECT_EQ(static_cast<int>(afterOne), 229);
    EXPECT_FALSE(slide.Done());
    EXPECT_FLOAT_EQ(slide.Advance(1), 60);
    EXPECT_TRUE(slide.Done());
    EXPECT_FLOAT_EQ(slide.Advance(5), 60);
}

TEST(RoadRandom, StepAndDraws)
{
    RoadRandom random;
    random.state = 1;
    // The state goes from 1 to (1 + 1) * 1234 = 2468, and the next step starts from that result,
    // hence the 2469 below.
    EXPECT_EQ(random.Step(), 2468u);
    EXPECT_EQ(random.Step(), (2469u * 1234u) % 1234567u);
    // Draws stay in their ranges over a long run.
    random.state = 65535;
    for (int i = 0; i < 10000; ++i) {
        EXPECT_LT(random.Percent(), 100u);
        EXPECT_LT(random.Lane(), 9u);
        uint32_t length = random.FenceLength();
        EXPECT_GE(length, 1u);
        EXPECT_LE(length, 5u);
        // A fence must end within the nine lanes: with length 5 the start may be at most 4.
        EXPECT_LE(random.FenceStart(length), 9 - length);
        float angle = random.Angle();
        EXPECT_GE(angle, 0.f);
        EXPECT_LT(angle, 360.f);
    }
}

TEST(TileGrid, OutsideReadsGiveDefaultAndWritesAreIgnored)
{
    TileGrid grid;
    // Even without cells the grid returns a pointer that can be read.
    EXPECT_EQ(*grid.Get(0, 0), 0); // no cells yet
    grid.SetDefault(7);
    grid.Create(3, 2);
    grid.Set(1, 1, 5);
    grid.Set(3, 0, 9); // outside: nothing happens
    grid.Set(-1, 0, 9);
    EXPECT_EQ(*grid.Get(1, 1), 5);
    EXPECT_EQ(*grid.Get(0, 0), 7);
    int32_t* scratch = grid.Get(10, 10);
    *scratch = 99; // writing the scratch cell does not leak into later reads
    EXPECT_EQ(*grid.Get(10, 10), 7);
}

TEST(TileGrid, WrapResizeAndShift)
{
    TileGrid grid;
    grid.Create(3, 3);
    grid.SetWrap(true, false);
    grid.Set(-1, 0, 4); // wraps to column 2
    EXPECT_EQ(*grid.Get(2, 0), 4);
    EXPECT_EQ(*grid.Get(5, 0), 4);
    EXPECT_EQ(*grid.Get(0, 3), 0); // y does not wrap

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grid.Set(x, y, 10 * y + x);
    // Cells keep their coordinates: column 2 is dropped, (1, 2) still holds 21 and the new row 3
    // reads 0.
    grid.Resize(2, 4);
    ASSERT_EQ(grid.Width(), 2);
    ASSERT_EQ(grid.Height(), 4);
    EXPECT_EQ(*grid.Get(1, 2), 21);
    EXPECT_EQ(*grid.Get(1, 3), 0);

    // Contents move one row down: old row 0 lands in row 1, old row 2 in row 3, and the vacated
    // row 0 reads -1.
    grid.Shift(0, 1, 1, -1);
    EXPECT_EQ(*grid.Get(0, 0), -1);
    EXPECT_EQ(*grid.Get(1, 0), -1);
    EXPECT_EQ(*grid.Get(0, 1), 0);
    EXPECT_EQ(*grid.Get(1, 3), 21);
}

// Arguments are numbered from 1, and a number without an argument gives empty text. A width pads
// left, a negative width pads right and a leading 0 pads with zeros. Two colons set the decimals,
// without which 7.9 prints as 7. A placeholder that is not closed stays as written.
TEST(TextFormat, Placeholders)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {TextFormat("COINS: %1%", 17).Str(), "COINS: 17"},
        {TextFormat("Road No. %1%", -3).Str(), "Road No. -3"},
        {TextFormat("100%% %1%", "sure").Str(), "100% sure"},
        {TextFormat("[%2%][%1%][%3%][%0%]", "a", "b").Str(), "[b][a][][]"},
        {TextFormat("%1:5%|%1:-5%|%01:5%", 42).Str(), "   42|42   |00042"},
        {TextFormat("%1::2%", 3.14159).Str(), "3.14"},
        {TextFormat("%1::3%", -2.5).Str(), "-2.500"},
        {TextFormat("%1%", 7.9).Str(), "7"},
        {TextFormat("%1x%", 255).Str(), "ff"},
        {TextFormat("open %1", 1).Str(), "open %1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}
