#include "game/replay/ReplayRecorder.h"
#include "framework/plugins/InputEvent.h"
#include "framework/plugins/KeyCodes.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

ReplayData Head()
{
    ReplayData head;
    head.programVersion = kReplayProgramVersion;
    head.road = 3;
    head.seed = 99;
    head.startTime = 0.5f;
    head.held = {{"setting attract", "1"}};
    return head;
}

// Pass i of a long idle run: the demo's passes carry no input; every
// thousandth has a key and a console line.
ReplayPass PassNumber(size_t i)
{
    ReplayPass pass;
    pass.time = 0.5f + static_cast<float>(i) / 60.0f;
    pass.hash = 0x9E3779B97F4A7C15ull * (i + 1);
    if (i % 1000 == 999) {
        pass.early = {{kInputKeyDown, kKeyLeft, 0, 0}};
        pass.consoleLines = {"attract=1"};
    }
    return pass;
}

} // namespace

// Twenty minutes of passes at sixty a second (an idle menu and its demo):
// memory holds one block of them however long the run goes, the scratch
// file leaves no name behind, and the replay assembled at the end holds
// every pass as recorded.
TEST(ReplayRecorder, MemoryStaysWithinOneBlockAndEveryPassIsKept)
{
    ScratchDir dir;
    auto owned = std::make_unique<ReplayRecorder>();
    ReplayRecorder& recorder = *owned;
    recorder.Start(dir.File(""), kReplayFormatVersion);
    ASSERT_TRUE(recorder.Spooling());
    // Linux unlinks the scratch file as it opens it; Windows deletes it when
    // its handle closes.
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
#endif
    const size_t passes = 20 * 60 * 60;
    size_t most = 0;
    for (size_t i = 0; i < passes; ++i) {
        ASSERT_TRUE(recorder.Add(PassNumber(i)));
        most = std::max(most, recorder.BytesInMemory());
    }
    EXPECT_LE(most, ReplayRecorder::kBlockBytes + 64);
    EXPECT_EQ(recorder.Passes(), passes);
    EXPECT_EQ(recorder.LastHash(), PassNumber(passes - 1).hash);

    ReplayData head = Head();
    head.finalHash = recorder.LastHash();
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(recorder.Assemble(head, file, error)) << error;
    ReplayData read;
    ASSERT_TRUE(DecodeReplay(file.data(), file.size(), read, error)) << error;
    ASSERT_EQ(read.passes.size(), passes);
    for (size_t i = 0; i < passes; i += 997)
        EXPECT_EQ(read.passes[i], PassNumber(i)) << "pass " << i + 1;
    EXPECT_EQ(read.passes.back(), PassNumber(passes - 1));
    EXPECT_EQ(read.held, head.held);

    // Assembled again after more passes, as a later end would.
    ASSERT_TRUE(recorder.Add(PassNumber(passes)));
    ASSERT_TRUE(recorder.Assemble(head, file, error)) << error;
    ASSERT_TRUE(DecodeReplay(file.data(), file.size(), read, error)) << error;
    EXPECT_EQ(read.passes.size(), passes + 1);
    EXPECT_EQ(read.passes.back(), PassNumber(passes));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
#endif
    owned.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
}

// Without a folder the passes stay in memory and make the same file.
TEST(ReplayRecorder, WithoutAFolderThePassesStayInMemory)
{
    ScratchDir dir;
    ReplayRecorder spooled, kept;
    spooled.Start(dir.File(""), kReplayFormatVersion);
    kept.Start("", kReplayFormatVersion);
    EXPECT_FALSE(kept.Spooling());
    for (size_t i = 0; i < 5000; ++i) {
        spooled.Add(PassNumber(i));
        kept.Add(PassNumber(i));
    }
    EXPECT_GT(kept.BytesInMemory(), ReplayRecorder::kBlockBytes);
    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(spooled.Assemble(Head(), a, error)) << error;
    ASSERT_TRUE(kept.Assemble(Head(), b, error)) << error;
    EXPECT_EQ(a, b);
    ReplayData whole = Head();
    for (size_t i = 0; i < 5000; ++i)
        whole.passes.push_back(PassNumber(i));
    EXPECT_EQ(a, EncodeReplay(whole));
}
