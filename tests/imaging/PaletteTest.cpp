/*
 * Checks a palette of three-byte colour entries: its initial state, bounds checks, deep copies,
 * log messages and loading from an open file. Clear leaves no entries at all, and Resize makes the
 * palette usable again. Bad indices are refused with a return value and a log line.
 */
#include "imaging/CFile.h"
#include "imaging/CPalette.h"
#include "platform/Win32Types.h"

#include "framework/LogCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

TEST(Palette, NewPaletteHas256BlackEntries)
{
    CPalette palette;
    ASSERT_EQ(palette.GetCount(), 256);
    // 256 entries of three bytes make 768.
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
    // The copy was made before this write, so its entry 6 still has the zero left by Resize.
    EXPECT_EQ(copy.GetRed(6), 0);
}

TEST(Palette, FailuresAreLogged)
{
    ScopedLogCapture log;
    CPalette palette;
    EXPECT_FALSE(palette.SetColor(256, 1, 2, 3));
    // The message shows the index and then the count, so index 256 is already one too far.
    EXPECT_EQ(log.Count("CPalette::SetColor Index out of bounds (256>256)\n\n"), 1u);
    palette.Clear();
    EXPECT_FALSE(palette.SetColor(0, 1, 2, 3));
    EXPECT_EQ(log.Count("CPalette::SetColor Index out of bounds (0>0)\n\n"), 1u);
    // The results are dropped; these calls are made for the log line each getter writes under its
    // own name.
    palette.GetRed(0);
    palette.GetGreen(0);
    palette.GetBlue(0);
    EXPECT_EQ(log.Count("Fehler: CPalette.GetRed Keine Palette da.\n"), 1u);
    EXPECT_EQ(log.Count("Fehler: CPalette.GetGreen Keine Palette da.\n"), 1u);
    EXPECT_EQ(log.Count("Fehler: CPalette.GetBlue Keine Palette da.\n"), 1u);
    EXPECT_FALSE(palette.LoadAt(INVALID_HANDLE_VALUE));
    EXPECT_EQ(log.Count("Fehler: CPalette.LoadAt Could'nt load Palette.\n"), 1u);
}

TEST(Palette, LoadAtReadsFromTheCurrentPositionAndKeepsAShortTail)
{
    ScratchDir dir;
    // Two bytes to skip, then 300 bytes for 100 full entries, well short of 256.
    std::vector<unsigned char> bytes(2 + 300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i + 1);
    std::string path = dir.Put("pal.bin", bytes);
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeRead));
    file.Seek(2, 0);
    CPalette palette;
    // Starts at 4 entries to show that LoadAt brings the count back to 256.
    palette.Resize(4);
    ASSERT_TRUE(palette.LoadAt(file.GetHandle()));
    EXPECT_EQ(palette.GetCount(), 256);
    // Offset 2 holds 3, which proves reading began at the file position and not at the start.
    EXPECT_EQ(palette.GetRed(0), 3);
    // Entry 99 ends at offset 301, where the value 302 has wrapped to 46. Entries from 100 on got
    // no data and stay black.
    EXPECT_EQ(palette.GetBlue(99), bytes[2 + 299]);
    EXPECT_EQ(palette.GetRed(100), 0);
    EXPECT_EQ(palette.GetBlue(255), 0);
}
