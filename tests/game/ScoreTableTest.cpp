/*
 * Checks how a ScoreTable reads its two file layouts, from bytes built in memory or written to a
 * scratch folder. A table without rows reads the open layout: a magic number, a count, then a
 * score and a name per entry. Once Create has given it rows it reads the fixed layout, which has
 * no header and puts a blob after each name. The layout thus hangs on whether Create ran before
 * Load, and the failed loads below must leave the table as it was.
 */
#include "game/formats/ScoreTable.h"
#include "imaging/CMemoryStream.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace {

// Each append returns the object itself, so a chain of calls reads in the order of the bytes in
// the file.
class ScoreBytes {
public:
    ScoreBytes& Dword(uint32_t v) { return Raw(&v, 4); }
    // The length goes first as four bytes and no terminator follows: "Bo" takes six bytes.
    ScoreBytes& Text(const std::string& s) { return Dword(static_cast<uint32_t>(s.size())).Raw(s.data(), s.size()); }
    ScoreBytes& Raw(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    bool LoadInto(ScoreTable& table) const
    {
        CMemoryStream stream(bytes.data(), bytes.size());
        return table.Load(stream);
    }
    std::vector<uint8_t> bytes;
};

TEST(ScoreTable, NewAndCreatedTables)
{
    ScoreTable table;
    EXPECT_TRUE(table.Entries().empty());
    EXPECT_EQ(table.Rows(), 0);
    table.Create(10, 3, 1);
    ASSERT_EQ(table.Entries().size(), 10u);
    EXPECT_EQ(table.Flag(), 1);
    EXPECT_EQ(table.Entries()[9].blob, std::vector<uint8_t>(3, 0));
    EXPECT_EQ(table.Entries()[9].blobSize, 3u);
    EXPECT_EQ(table.Entries()[9].name, "");
}

TEST(ScoreTable, MissingFileFailsAndChangesNothing)
{
    ScratchDir dir;
    ScoreTable table;
    // Filled beforehand with a flag other than zero, so that a load which cleared the table before
    // failing would show.
    table.Create(2, 0, 7);
    EXPECT_FALSE(table.Load(dir.File("score_1.dat").c_str()));
    EXPECT_EQ(table.Entries().size(), 2u);
    EXPECT_EQ(table.Flag(), 7);
}

TEST(ScoreTable, MagicWithCountZeroLoadsOpenButNotFixed)
{
    ScratchDir dir;
    ScoreBytes file;
    file.Dword(ScoreTable::kMagic).Dword(0);
    std::string path = dir.Put("score_3.dat", file.bytes);

    ScoreTable open;
    EXPECT_TRUE(open.Load(path.c_str()));
    EXPECT_TRUE(open.Entries().empty());

    ScoreTable fixed;
    fixed.Create(10, 0, 1);
    // The same eight bytes that loaded above are refused here, because this table has rows.
    EXPECT_FALSE(fixed.Load(path.c_str()));
    EXPECT_EQ(fixed.Entries().size(), 10u);
}

TEST(ScoreTable, OpenLayoutReadsEntriesInOrder)
{
    ScoreBytes file;
    file.Dword(ScoreTable::kMagic).Dword(2).Dword(500).Text("Ann").Dword(42).Text("Bo");
    ScoreTable table;
    ASSERT_TRUE(file.LoadInto(table));
    ASSERT_EQ(table.Entries().size(), 2u);
    EXPECT_EQ(table.Entries()[0].score, 500u);
    EXPECT_EQ(table.Entries()[0].name, "Ann");
    EXPECT_EQ(table.Entries()[1].name, "Bo");
    EXPECT_EQ(table.Entries()[1].score, 42u);

    ScoreBytes wrongMagic;
    wrongMagic.Dword(0x12345678).Dword(0);
    EXPECT_FALSE(wrongMagic.LoadInto(table));
    EXPECT_EQ(table.Entries().size(), 2u);
}

TEST(ScoreTable, FixedLayoutFillsTheRowsAndKeepsTheBlobSize)
{
    ScoreBytes file;
    // The second blob is one byte short and the third row is missing: the load still succeeds, the
    // blob keeps its two bytes and the last row stays empty.
    file.Dword(7).Text("Cy").Raw("\x01\x02", 2).Dword(9).Text("Dee").Raw("\x03", 1);
    ScoreTable table;
    table.Create(3, 2, 0);
    ASSERT_TRUE(file.LoadInto(table));
    const auto& rows = table.Entries();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].score, 7u);
    EXPECT_EQ(rows[0].blob, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(rows[1].name, "Dee");
    EXPECT_EQ(rows[1].blob.size(), 2u);
    EXPECT_EQ(rows[1].blob[0], 3);
    EXPECT_EQ(rows[2].score, 0u);
    EXPECT_EQ(rows[2].name, "");

    ScoreTable copy;
    copy.Copy(table);
    EXPECT_EQ(copy.Rows(), 3);
    EXPECT_EQ(copy.BlobSize(), 2u);
    EXPECT_EQ(copy.Entries()[1].name, "Dee");
    EXPECT_EQ(copy.Entries()[0].blob, rows[0].blob);
}

TEST(ScoreTable, CountsAndLengthsBeyondTheFileStopAtItsEnd)
{
    ScoreBytes hugeCount;
    hugeCount.Dword(ScoreTable::kMagic).Dword(0xFFFFFFFFu).Dword(5).Text("A").Dword(6);
    ScoreTable table;
    ASSERT_TRUE(hugeCount.LoadInto(table));
    // No file of 20 bytes holds four billion entries: the count is cut.
    ASSERT_EQ(table.Entries().size(), size_t{ScoreTable::kEntriesWithoutData});
    EXPECT_EQ(table.Entries()[0].name, "A");
    // The file ends after this score, so the entry counts although its name is missing.
    EXPECT_EQ(table.Entries()[1].score, 6u);
    EXPECT_EQ(table.Entries().back().score, 0u);

    // A small count is honoured although the file ends after it: the
    // entries are there, empty.
    ScoreBytes endsAfterCount;
    endsAfterCount.Dword(ScoreTable::kMagic).Dword(2);
    ASSERT_TRUE(endsAfterCount.LoadInto(table));
    // The table still held the entries of the load before; two means they were replaced, not added
    // to.
    ASSERT_EQ(table.Entries().size(), 2u);
    for (const ScoreEntry& entry : table.Entries()) {
        EXPECT_EQ(entry.score, 0u);
        EXPECT_EQ(entry.name, "");
    }

    ScoreBytes longName;
    longName.Dword(ScoreTable::kMagic).Dword(1).Dword(5).Dword(0x7FFFFFFF).Raw("xy", 2);
    ASSERT_TRUE(longName.LoadInto(table));
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].name, "xy");
    // The name claims 0x7FFFFFFF bytes but two follow. A small capacity shows that the claimed
    // length was not reserved.
    EXPECT_LE(table.Entries()[0].name.capacity(), 64u);
}

} // namespace
