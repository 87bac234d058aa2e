#include "game/player/BestResults.h"
#include "game/player/BestResultsFile.h"
#include "game/GameServices.h"
#include "game/replay/HeldValues.h"
#include "game/formats/ScoreTable.h"
#include "platform/UserFolders.h"
#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif
#include "support/ScratchDir.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

uint32_t Dword(const std::vector<uint8_t>& blob, size_t at)
{
    return blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 | static_cast<uint32_t>(blob[at + 3]) << 24;
}

class BestResultsTest : public ::testing::Test {
protected:
    ScratchHome home;
};

} // namespace

// Results go in by coins, then by the shorter time, a tie after the older
// entry; the eleventh place and runs without a coin never enter. The file
// reads back through the score-table loader as an open table with an
// eight-byte blob of time and date.
TEST_F(BestResultsTest, WrittenInOrderAndReadBackByTheScoreTableLoader)
{
    BestResults best;
    ASSERT_TRUE(best.Load(4));
    EXPECT_EQ(best.PlaceOf(0, 1), -1);
    EXPECT_EQ(best.Insert({"ANN", 12, 9000, 20261215}), 0);
    EXPECT_EQ(best.Insert({"BOB", 30, 20000, 20261216}), 0);
    EXPECT_EQ(best.Insert({"CY", 12, 8000, 20261216}), 1);  // same coins, faster
    EXPECT_EQ(best.Insert({"DEE", 12, 8000, 20261216}), 2); // a tie goes after
    for (uint32_t i = 0; i < 6; ++i)
        best.Insert({"LOW", 5, 1000 + i, 20261216});
    EXPECT_EQ(best.Entries().size(), 10u);
    EXPECT_EQ(best.PlaceOf(5, 5000), -1); // would be eleventh
    EXPECT_EQ(best.Insert({"EVE", 6, 1, 20261216}), 4);
    ASSERT_EQ(best.Entries().size(), 10u);
    EXPECT_EQ(best.Entries().back().milliseconds, 1004u); // the slowest 5 fell out
    ASSERT_TRUE(best.Save());

    const std::string path = home.DataFolder() + "/score_4.dat";
    EXPECT_EQ(BestResults::UserPath(4), path);
    ScoreTable table;
    table.Create(0, BestResults::kBlobSize, 0);
    ASSERT_TRUE(table.Load(path.c_str()));
    ASSERT_EQ(table.Entries().size(), 10u);
    const char* names[] = {"BOB", "CY", "DEE", "ANN", "EVE"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.Entries()[i].name, names[i]) << i;
    EXPECT_EQ(table.Entries()[0].score, 30u);
    EXPECT_EQ(Dword(table.Entries()[0].blob, 0), 20000u);
    EXPECT_EQ(Dword(table.Entries()[0].blob, 4), 20261216u);

    BestResults again;
    ASSERT_TRUE(again.Load(4));
    ASSERT_EQ(again.Entries().size(), 10u);
    EXPECT_EQ(again.Best()->name, "BOB");
    EXPECT_EQ(again.Entries()[3].milliseconds, 9000u);
    EXPECT_EQ(again.Serialize(), best.Serialize());
}

// A crash between writing the new table and renaming it over the old one
// leaves the old table as it was, and the next load still reads it.
TEST_F(BestResultsTest, CrashBeforeTheRenameLeavesTheOldTable)
{
    BestResults best;
    best.Load(2);
    best.Insert({"OLD", 7, 5000, 20261201});
    ASSERT_TRUE(best.Save());
    const auto before = ScratchDir::Bytes(BestResults::UserPath(2));

    best.Insert({"NEW", 9, 4000, 20261216});
    SetReplaceHook([](const char*) { return false; });
    EXPECT_FALSE(best.Save());
    SetReplaceHook(nullptr);
    EXPECT_EQ(ScratchDir::Bytes(BestResults::UserPath(2)), before);

    BestResults reread;
    ASSERT_TRUE(reread.Load(2));
    ASSERT_EQ(reread.Entries().size(), 1u);
    EXPECT_EQ(reread.Best()->name, "OLD");
}

// A user's table that is not one this program wrote (cut short, another
// magic, too many rows, bytes left over) is reported, kept beside as
// .broken and never overwritten; the road starts a new table.
TEST_F(BestResultsTest, BrokenTableIsSetAsideWithAMessage)
{
    BestResults good;
    good.Load(1);
    good.Insert({"ANN", 3, 700, 20261216});
    const std::vector<uint8_t> valid = good.Serialize();
    std::vector<uint8_t> eleven = {0xCD, 0xCD, 0xCD, 0xCD, 11, 0, 0, 0};
    for (int i = 0; i < 11; ++i)
        eleven.insert(eleven.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(valid.begin(), valid.end() - 3)},
        {"other magic", {1, 2, 3, 4, 0, 0, 0, 0}},
        {"empty file", {}},
        {"eleven rows", eleven},
        {"bytes left over",
         [&] {
             auto v = valid;
             v.push_back(0);
             return v;
         }()},
    };
    MakeUserFolder(home.DataFolder());
    const std::string path = BestResults::UserPath(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path + ".broken");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        BestResults best;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(best.Load(1));
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("damaged"), std::string::npos) << message;
        EXPECT_NE(message.find(path + ".broken"), std::string::npos) << message;
        EXPECT_TRUE(best.Entries().empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        const auto aside = ScratchDir::Bytes(path + ".broken");
        EXPECT_EQ(std::vector<uint8_t>(aside.begin(), aside.end()), c.bytes);

        // The next result starts a new table; the broken one stays aside.
        best.Insert({"ZED", 1, 100, 20261216});
        ASSERT_TRUE(best.Save());
        BestResults reread;
        EXPECT_TRUE(reread.Load(1));
        EXPECT_EQ(reread.Entries().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(path + ".broken"));
        std::filesystem::remove(path);
    }

    // When it cannot be set aside (a folder is in the way), it is not
    // written over either.
    std::filesystem::remove(path + ".broken");
    std::filesystem::create_directories(path + ".broken/in-the-way");
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a table";
    }
    BestResults best;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(best.Load(1));
    best.Insert({"ZED", 1, 100, 20261216});
    EXPECT_FALSE(best.Save());
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("cannot be set aside"), std::string::npos) << message;
    const auto kept = ScratchDir::Bytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "not a table");
}

// A user's table that exists but cannot be read is reported and left where
// it is; the program's copy does not stand in for it.
TEST_F(BestResultsTest, UnreadableTableIsReportedAndLeftAlone)
{
    ScratchDir program;
    BestResults shipped;
    shipped.Insert({"SHIP", 40, 60000, 20200101});
    ASSERT_TRUE(shipped.SaveTo(program.File("score_6.dat")));
    std::filesystem::create_directories(BestResults::UserPath(6));
    BestResults best;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(best.Load(6, program.File("score_6.dat").c_str()));
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("cannot read the best results " + BestResults::UserPath(6)), std::string::npos) << message;
    EXPECT_TRUE(best.Entries().empty());
    EXPECT_TRUE(std::filesystem::is_directory(BestResults::UserPath(6)));
}

// Without a file of the user's, the program's copy is read; it is never
// written, and the first save goes to the user's folder.
TEST_F(BestResultsTest, ProgramCopyIsReadWhenTheUserHasNone)
{
    ScratchDir program;
    BestResults shipped;
    shipped.Insert({"SHIP", 40, 60000, 20200101});
    ASSERT_TRUE(shipped.SaveTo(program.File("score_9.dat")));
    const auto shippedBytes = ScratchDir::Bytes(program.File("score_9.dat"));

    BestResults best;
    ASSERT_TRUE(best.Load(9, program.File("score_9.dat").c_str()));
    ASSERT_NE(best.Best(), nullptr);
    EXPECT_EQ(best.Best()->name, "SHIP");
    best.Insert({"ME", 41, 50000, 20261216});
    ASSERT_TRUE(best.Save());
    EXPECT_EQ(ScratchDir::Bytes(program.File("score_9.dat")), shippedBytes);

    BestResults mine;
    ASSERT_TRUE(mine.Load(9, program.File("score_9.dat").c_str()));
    ASSERT_EQ(mine.Entries().size(), 2u);
    EXPECT_EQ(mine.Best()->name, "ME");
}

TEST(BestResultsText, TimeAndDate)
{
    EXPECT_EQ(FormatRunTime(61005), "61.005 s");
    EXPECT_EQ(FormatRunDate(20261216), "2026-12-16");
}

// Within a recorded run a road's table is read from the file once: what the
// run saves it reads back, whatever the file holds meanwhile, and the replay
// keeps what was first read. A playback reads the held tables alone, never
// the file, and sees its own saves too (which it does not write).
TEST_F(BestResultsTest, HeldRunsReadEachTableOnce)
{
    const std::string path = home.DataFolder() + "/score_3.dat";
    {
        BestResults before;
        before.Insert({"OLD", 7, 5000, 20261201});
        ASSERT_TRUE(before.SaveTo(path));
    }
    struct Release {
        ~Release()
        {
            RunValues().Stop();
            SetUserFilesWritable(true);
        }
    } release;
    RunValues().StartRecording();
    BestResults run;
    ASSERT_TRUE(run.Load(3));
    ASSERT_EQ(run.Entries().size(), 1u);
    run.Insert({"NEW", 9, 4000, 20261216});
    ASSERT_TRUE(run.Save());
    std::filesystem::remove(path); // changed behind the run's back
    BestResults again;
    again.Load(3);
    ASSERT_EQ(again.Entries().size(), 2u);
    EXPECT_EQ(again.Entries()[0].name, "NEW");
    const std::vector<ReplayHeld> held = RunValues().FirstReads();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].name, BestResults::HeldName(3));

    // Played back in a home whose file says otherwise.
    {
        BestResults other;
        other.Insert({"MINE", 50, 1000, 20261216});
        ASSERT_TRUE(other.SaveTo(path));
    }
    RunValues().StartPlayback(held);
    BestResults played;
    played.Load(3);
    ASSERT_EQ(played.Entries().size(), 1u);
    EXPECT_EQ(played.Entries()[0].name, "OLD");
    SetUserFilesWritable(false);
    played.Insert({"WATCHED", 8, 3000, 20261216});
    EXPECT_TRUE(played.Save());
    BestResults replayed;
    replayed.Load(3);
    EXPECT_EQ(replayed.Entries().size(), 2u);
    SetUserFilesWritable(true);
    BestResults unheld;
    unheld.Load(4);
    EXPECT_TRUE(unheld.Entries().empty()) << "a road the recording never read";

    // A held table that is no table is shown empty.
    RunValues().StartPlayback({{BestResults::HeldName(3), "TBLS"}});
    BestResults damaged;
    EXPECT_TRUE(damaged.Load(3));
    EXPECT_TRUE(damaged.Entries().empty());

    RunValues().Stop();
    BestResults outside;
    outside.Load(3);
    ASSERT_EQ(outside.Entries().size(), 1u);
    EXPECT_EQ(outside.Entries()[0].name, "MINE") << "outside a held run the file is read";
}

namespace {

std::vector<BestResult> TableOnDisk(int road)
{
    BestResults table;
    table.LoadFile(BestResults::UserPath(road), false);
    return table.Entries();
}

// Two threads leave together. A spin on a plain atomic: the C++ library's
// waits (std::latch) on Windows can miss a wake-up and hang.
struct StartingLine {
    std::atomic<int> arrived{0};
    void arrive_and_wait()
    {
        arrived.fetch_add(1);
        while (arrived.load() < 2)
            std::this_thread::yield();
    }
};

std::string Text(const std::string& path)
{
    const auto bytes = ScratchDir::Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Two instances finishing road 1 into the same table at the same moment
// (two threads, each locking through a descriptor of its own, which the
// lock holds apart as it holds processes apart): every trial keeps both
// results, and a name typed in one while the other enters its result.
TEST_F(BestResultsTest, InstancesFinishingAtOnceKeepEachOthersResults)
{
    for (int trial = 0; trial < 20; ++trial) {
        std::filesystem::remove(BestResults::UserPath(1));
        const BestResult ann{"ANN", 5, 1000, 20261218};
        BestResultsFile::Outcome a, b;
        {
            StartingLine start;
            std::thread first([&] {
                start.arrive_and_wait();
                a = BestResultsFile::Enter(1, ann, {});
            });
            std::thread second([&] {
                start.arrive_and_wait();
                b = BestResultsFile::Enter(1, {"BOB", 6, 1000, 20261218}, {});
            });
            first.join();
            second.join();
        }
        ASSERT_TRUE(a.kept && b.kept) << a.why << b.why;
        ASSERT_EQ(TableOnDisk(1).size(), 2u) << "trial " << trial;
        {
            StartingLine start;
            std::thread first([&] {
                start.arrive_and_wait();
                a = BestResultsFile::Rename(1, ann, "Ann");
            });
            std::thread second([&] {
                start.arrive_and_wait();
                b = BestResultsFile::Enter(1, {"CY", 7, 1000, 20261218}, {});
            });
            first.join();
            second.join();
        }
        const std::vector<BestResult> entries = TableOnDisk(1);
        ASSERT_EQ(entries.size(), 3u) << "trial " << trial;
        EXPECT_EQ(entries[0].name, "CY");
        EXPECT_EQ(entries[1].name, "BOB");
        EXPECT_EQ(entries[2].name, "Ann") << "trial " << trial;
    }
}

// The replay of a road's best run is written in the step that enters the
// run into the table, and only for the best. What a killed write left
// behind (a table's or a best replay's temporary file) goes at the next
// start; other files stay.
TEST_F(BestResultsTest, BestReplayIsWrittenWithItsTableAndLeftoversGo)
{
    const std::string replay = BestResultsFile::BestReplayPath(2);
    EXPECT_EQ(replay, home.DataFolder() + "/best_2.qrp");
    EXPECT_EQ(BestResultsFile::Enter(2, {"ANN", 5, 1000, 20261218}, {'o', 'n', 'e'}).place, 0);
    EXPECT_EQ(Text(replay), "one");
    EXPECT_EQ(BestResultsFile::Enter(2, {"BOB", 3, 1000, 20261218}, {'t', 'w', 'o'}).place, 1);
    EXPECT_EQ(Text(replay), "one");
    EXPECT_EQ(BestResultsFile::Enter(2, {"CY", 9, 1000, 20261218}, {'s', 'i', 'x'}).place, 0);
    EXPECT_EQ(Text(replay), "six");

    SetReplaceHook([](const char*) { return false; }); // killed before its rename
    EXPECT_FALSE(BestResultsFile::Enter(2, {"DEE", 1, 1000, 20261218}, {}).kept);
    SetReplaceHook(nullptr);
    for (const char* name : {".best_2.qrp.tmp-Ab12Cd", ".last.qrp.tmp-Zz9Zz9", "notes.txt"})
        std::ofstream(home.DataFolder() + "/" + name) << "x";
    EXPECT_EQ(BestResultsFile::RemoveLeftovers(), 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.DataFolder()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".last.qrp.tmp-Zz9Zz9", "best_2.qrp", "notes.txt", "score.lock",
                                              "score_2.dat"}));
    EXPECT_EQ(TableOnDisk(2).size(), 3u);
}

#ifndef _WIN32
// A result that cannot be written is not kept, says why as the system does,
// and leaves the table as it was: the disk full (a file size limit stands in
// for it), the data folder impossible to make.
TEST_F(BestResultsTest, ResultThatCannotBeWrittenSaysWhy)
{
    ASSERT_TRUE(BestResultsFile::Enter(7, {"ANN", 5, 1000, 20261218}, {}).kept);
    const auto before = ScratchDir::Bytes(BestResults::UserPath(7));
    BestResultsFile::Outcome full;
    {
        FileSizeLimit limit(16);
        full = BestResultsFile::Enter(7, {"BOB", 6, 1000, 20261218}, {});
    }
    EXPECT_FALSE(full.kept);
    EXPECT_EQ(full.why, std::strerror(EFBIG));
    EXPECT_EQ(ScratchDir::Bytes(BestResults::UserPath(7)), before);

    std::ofstream(home.Path() + "/blocker") << "a file where the folder would go";
    setenv("XDG_DATA_HOME", (home.Path() + "/blocker/data").c_str(), 1);
    const BestResultsFile::Outcome blocked = BestResultsFile::Enter(7, {"CY", 7, 1000, 20261218}, {});
    EXPECT_FALSE(blocked.kept);
    EXPECT_NE(blocked.why.find("cannot be made"), std::string::npos) << blocked.why;
}
#endif
