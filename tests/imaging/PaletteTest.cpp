#include "imaging/CPalette.h"

#include <gtest/gtest.h>

TEST(Palette, NewPaletteHas256BlackEntries)
{
    CPalette palette;
    ASSERT_EQ(palette.GetCount(), 256);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(palette.GetData()[i], 0);
}

TEST(Palette, SetColorChecksTheIndexFirst)
{
    CPalette palette;
    EXPECT_TRUE(palette.SetColor(255, 1, 2, 3));
    EXPECT_EQ(palette.GetRed(255), 1);
    EXPECT_EQ(palette.GetGreen(255), 2);
    EXPECT_EQ(palette.GetBlue(255), 3);
    EXPECT_FALSE(palette.SetColor(256, 1, 2, 3));
    EXPECT_FALSE(palette.SetColor(-1, 1, 2, 3));
    EXPECT_EQ(palette.GetRed(-1), 0);

    palette.Clear();
    EXPECT_EQ(palette.GetCount(), 0);
    EXPECT_EQ(palette.GetData(), nullptr);
    EXPECT_FALSE(palette.SetColor(0, 1, 2, 3));
    EXPECT_EQ(palette.GetRed(0), 0);

    EXPECT_TRUE(palette.Resize(4));
    EXPECT_EQ(palette.GetCount(), 4);
    EXPECT_TRUE(palette.SetColor(3, 9, 9, 9));
    EXPECT_FALSE(palette.SetColor(4, 9, 9, 9));
}

TEST(Palette, CopiesAreIndependent)
{
    CPalette original;
    original.Resize(16);
    original.SetColor(5, 50, 60, 70);
    CPalette copy(original);
    EXPECT_EQ(copy.GetCount(), 16);
    EXPECT_EQ(copy.GetGreen(5), 60);
    copy.SetColor(5, 1, 1, 1);
    EXPECT_EQ(original.GetGreen(5), 60);
    original.SetColor(6, 2, 2, 2);
    EXPECT_EQ(copy.GetRed(6), 0);
}
