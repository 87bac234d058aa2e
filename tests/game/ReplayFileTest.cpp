#include "game/formats/ReplayFile.h"
#include "framework/plugins/KeyCodes.h"
#include "game/GameOptions.h"
#include "game/replay/ReplayInput.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

ReplayData Sample()
{
    ReplayData data;
    data.programVersion = kReplayProgramVersion;
    data.road = 12;
    data.seed = 0xDEADBEEF;
    data.keyLeft = kKeyLeft;
    data.keyRight = kKeyRight;
    data.keySpace = kKeySpace;
    data.startTime = 0.25f;
    for (int i = 0; i < 5; ++i) {
        ReplayPass pass;
        pass.time = 0.25f + 0.05f * static_cast<float>(i + 1);
        pass.consoleOpen = i == 3;
        pass.hash = 0x0123456789ABCDEFull * static_cast<uint64_t>(i + 1);
        if (i == 1)
            pass.early = {{kInputKeyDown, kKeyP, 0, 2}, {kInputCharacter, 0, 0, 'p'}};
        if (i == 2)
            pass.late = {{kInputPointerMoved, -200, 320, 1}, {kInputKeyUp, kKeyP, 0, 0}};
        if (i == 3)
            pass.consoleLines = {"attract=0", "key_left=30"};
        data.passes.push_back(pass);
    }
    data.finalHash = data.passes.back().hash;
    data.resultsKept = false;
    data.held = {{"best_results 12", std::string("TBLS\0\0\0\0", 8)}, {"login", "tester"}};
    return data;
}

// The same run as version 2 wrote it: no console lines, no whole-file check.
ReplayData SampleV2()
{
    ReplayData data = Sample();
    data.formatVersion = 2;
    for (ReplayPass& pass : data.passes)
        pass.consoleLines.clear();
    return data;
}

// The same run as version 1 wrote it: no run flags, no held values either.
ReplayData SampleV1()
{
    ReplayData data = SampleV2();
    data.formatVersion = 1;
    data.resultsKept = true;
    data.held.clear();
    return data;
}

uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the passes begin: after the header and the held values.
size_t PassesAt(const std::vector<uint8_t>& bytes)
{
    size_t at = bytes[6] | (bytes[7] << 8);
    if (bytes[4] < 2)
        return at;
    const size_t count = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
    for (size_t i = 0; i < count; ++i) {
        at += 1 + bytes[at];
        at += 4 + (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24));
    }
    return at;
}

// The CRC-32 the header ends with, recomputed after a test changed a field.
void Resign(std::vector<uint8_t>& bytes)
{
    const size_t length = bytes[6] | (bytes[7] << 8);
    PutU32(bytes, length - 4, Crc32(bytes.data(), length - 4));
}

// The whole-file check before the end mark, recomputed likewise (when the
// file still ends with its end mark).
void ResignFile(std::vector<uint8_t>& bytes)
{
    if (bytes.size() >= 8 && std::memcmp(bytes.data() + bytes.size() - 4, "QEND", 4) == 0)
        PutU32(bytes, bytes.size() - 8, Crc32(bytes.data(), bytes.size() - 8));
}

std::string Refusal(const std::vector<uint8_t>& bytes)
{
    ReplayData data;
    std::string error;
    if (DecodeReplay(bytes.data(), bytes.size(), data, error))
        return "accepted";
    return error;
}

} // namespace

TEST(ReplayFile, RoundTripsLittleEndian)
{
    for (const ReplayData& sample : {Sample(), SampleV2(), SampleV1()}) {
        SCOPED_TRACE(sample.formatVersion);
        const std::vector<uint8_t> bytes = EncodeReplay(sample);
        ASSERT_GT(bytes.size(), 60u);
        EXPECT_EQ(std::memcmp(bytes.data(), "QRPL", 4), 0);
        EXPECT_EQ(bytes[4], sample.formatVersion);
        EXPECT_EQ(bytes[5], 0);
        // The road follows the version text: 12 as four little-endian bytes.
        const size_t road = 8 + 1 + sizeof kReplayProgramVersion - 1;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + road, bytes.begin() + road + 4),
                  (std::vector<uint8_t>{12, 0, 0, 0}));
        EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 4, "QEND", 4), 0);

        ReplayData read;
        std::string error;
        ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), read, error)) << error;
        EXPECT_EQ(read, sample);
    }
    // The held values follow the header, in the order the run read them.
    const std::vector<uint8_t> bytes = EncodeReplay(Sample());
    const size_t header = bytes[6] | (bytes[7] << 8);
    EXPECT_EQ(bytes[header - 5], 0) << "run flags: the results were not kept";
    const std::vector<uint8_t> held(bytes.begin() + header, bytes.begin() + header + 4);
    EXPECT_EQ(held, (std::vector<uint8_t>{2, 0, 15, 'b'}));
    EXPECT_EQ(PassesAt(bytes), header + 2 + (1 + 15 + 4 + 8) + (1 + 5 + 4 + 6));
    // Pass 4 has the console open and lines typed: both flags, the lines
    // after the hash, before the records.
    const size_t fourth = PassesAt(bytes) + 17 + (17 + 2 * 9) + (17 + 2 * 9);
    EXPECT_EQ(bytes[fourth + 4], 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + fourth + 13, bytes.begin() + fourth + 13 + 5),
              (std::vector<uint8_t>{2, 0, 9, 0, 'a'}));
    // The file ends with the CRC-32 of everything before it and the end mark.
    const size_t check = bytes.size() - 8;
    EXPECT_EQ(bytes[check] | (bytes[check + 1] << 8) | (bytes[check + 2] << 16) |
                  (static_cast<uint32_t>(bytes[check + 3]) << 24),
              Crc32(bytes.data(), check));
}

// Every byte of a replay is covered: one changed anywhere after the header
// (a pass's time, a record, a console line, the held values) is refused
// before a pass is read. The older format, without the whole-file check,
// still reads under its old rules: a changed pass time is taken as it is
// (its playback never waits for it, ReplayPacer).
TEST(ReplayFile, WholeFileCheckRefusesAnyChangedByte)
{
    const std::vector<uint8_t> good = EncodeReplay(Sample());
    const size_t header = good[6] | (good[7] << 8);
    for (size_t at = header; at + 8 < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0x10;
        EXPECT_NE(Refusal(bytes).find("fails its check (corrupted)"), std::string::npos) << "byte " << at;
    }
    std::vector<uint8_t> checkChanged = good;
    checkChanged[good.size() - 6] ^= 1;
    EXPECT_NE(Refusal(checkChanged).find("fails its check (corrupted)"), std::string::npos);

    // Pass 2's time (its first byte after the first pass) says 4,000,000 s.
    ReplayData older = SampleV2();
    std::vector<uint8_t> bytes = EncodeReplay(older);
    const float distant = 4000000.0f;
    uint32_t bits;
    std::memcpy(&bits, &distant, 4);
    PutU32(bytes, PassesAt(bytes) + 17, bits);
    ReplayData read;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read.passes[1].time, distant);
}

TEST(ReplayFile, EveryTruncationIsRefused)
{
    for (const ReplayData& sample : {Sample(), SampleV2(), SampleV1()}) {
        const std::vector<uint8_t> bytes = EncodeReplay(sample);
        for (size_t size = 0; size < bytes.size(); ++size) {
            const std::string error = Refusal(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
            EXPECT_NE(error.find("truncated"), std::string::npos)
                << "version " << sample.formatVersion << ", " << size << ": " << error;
        }
    }
}

TEST(ReplayFile, ForeignNewerAndCorruptedFilesAreRefused)
{
    const std::vector<uint8_t> good = EncodeReplay(Sample());
    const size_t header = good[6] | (good[7] << 8);
    const size_t passes = PassesAt(good);
    struct Case {
        const char* name;
        void (*change)(std::vector<uint8_t>&, size_t header, size_t passes);
        const char* reason;
    };
    const Case cases[] = {
        {"foreign magic", [](std::vector<uint8_t>& b, size_t, size_t) { b[0] = 'P'; }, "foreign"},
        {"newer format", [](std::vector<uint8_t>& b, size_t, size_t) { b[4] = kReplayFormatVersion + 1; }, "newer"},
        {"version 0", [](std::vector<uint8_t>& b, size_t, size_t) { b[4] = 0; }, "corrupted"},
        {"header byte changed", [](std::vector<uint8_t>& b, size_t, size_t) { b[12] ^= 0x40; }, "check"},
        {"header length too small",
         [](std::vector<uint8_t>& b, size_t, size_t) {
             b[6] = 9;
             b[7] = 0;
         },
         "too small"},
        {"version text longer than the header",
         [](std::vector<uint8_t>& b, size_t, size_t) {
             b[8] = 40;
             Resign(b);
         },
         "does not match"},
        {"version 1 header under version 2",
         [](std::vector<uint8_t>& b, size_t, size_t) {
             b[4] = 1;
             Resign(b);
         },
         "does not match"},
        {"pass count past the file",
         [](std::vector<uint8_t>& b, size_t h, size_t) {
             b[h - 17] = 0xFF;
             b[h - 16] = 0xFF;
             b[h - 15] = 0xFF;
             b[h - 14] = 0x7F;
             Resign(b);
         },
         "truncated"},
        {"unknown run flags",
         [](std::vector<uint8_t>& b, size_t h, size_t) {
             b[h - 5] = 0x02;
             Resign(b);
         },
         "run flags"},
        {"held count past the file", [](std::vector<uint8_t>& b, size_t h, size_t) { b[h + 1] = 0x7F; }, "truncated"},
        {"held value without a name", [](std::vector<uint8_t>& b, size_t h, size_t) { b[h + 2] = 0; }, "no name"},
        {"held value past the file",
         [](std::vector<uint8_t>& b, size_t h, size_t) { b[h + 2 + 1 + 15 + 3] = 0x40; },
         "truncated"},
        {"held name twice",
         [](std::vector<uint8_t>& b, size_t h, size_t) {
             // The second name ("login") becomes a copy of the first.
             const size_t second = h + 2 + 1 + 15 + 4 + 8;
             std::vector<uint8_t> same(b.begin() + h + 2, b.begin() + h + 2 + 1 + 15);
             b.erase(b.begin() + second, b.begin() + second + 1 + 5);
             b.insert(b.begin() + second, same.begin(), same.end());
         },
         "twice"},
        {"unknown record kind", [](std::vector<uint8_t>& b, size_t, size_t p) { b[p + 17 + 13 + 2] = 5; },
         "unknown kind"},
        {"unknown pass flags", [](std::vector<uint8_t>& b, size_t, size_t p) { b[p + 4] = 0x80; }, "flags"},
        {"console line past the file",
         [](std::vector<uint8_t>& b, size_t, size_t p) { b[p + 17 + 35 + 35 + 13 + 2 + 1] = 0x40; }, "truncated"},
        // Pass 1 says lines follow: its empty early group reads as none.
        {"console lines flagged, none held", [](std::vector<uint8_t>& b, size_t, size_t p) { b[p + 4] |= 2; },
         "holds none"},
        {"console line count past the file",
         [](std::vector<uint8_t>& b, size_t, size_t p) { b[p + 17 + 35 + 35 + 13 + 1] = 0x40; }, "truncated"},
        {"end mark broken", [](std::vector<uint8_t>& b, size_t, size_t) { b.back() = 'X'; }, "end mark"},
        {"bytes after the end", [](std::vector<uint8_t>& b, size_t, size_t) { b.push_back(0); }, "after"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes, header, passes);
        // Whole, but wrong inside: each is refused for what is wrong.
        ResignFile(bytes);
        const std::string error = Refusal(bytes);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// FIFOs, devices and the kernel's read count are Linux's.
#ifndef _WIN32
namespace {

// Bytes the process has read so far (the kernel's count of read calls).
uint64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return 0;
}

} // namespace

// What is not a replay's regular file is refused before it is read: a FIFO
// (nobody writes into it: opening it must not wait), a device, a file past
// the size cap (sparse: it takes no disk). A file within the cap loads.
TEST(ReplayFile, PipesDevicesAndHugeFilesAreRefusedUnread)
{
    ScratchDir dir;
    ReplayData data;
    std::string error;
    EXPECT_FALSE(LoadReplayFile("/nonexistent/replay.qrp", data, error));
    EXPECT_NE(error.find("/nonexistent/replay.qrp"), std::string::npos);

    const std::string fifo = dir.File("replay.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.File("huge.qrp");
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, kReplayMaxFileBytes + 1);
    const std::pair<std::string, const char*> refused[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than any replay"},
    };
    for (const auto& [path, reason] : refused) {
        SCOPED_TRACE(path);
        // In a child of its own, which a blocked open cannot hold up.
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            const uint64_t before = BytesReadSoFar();
            std::string childError;
            ReplayData childData;
            const bool loaded = LoadReplayFile(path, childData, childError);
            const bool unread = BytesReadSoFar() - before < 65536;
            _exit(!loaded && childError.find(reason) != std::string::npos && unread ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "held up" : "not refused unread");
    }
    EXPECT_FALSE(LoadReplayFile(fifo, data, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    const std::vector<uint8_t> bytes = EncodeReplay(Sample());
    const std::string file = dir.Put("run.qrp", bytes);
    ASSERT_TRUE(LoadReplayFile(file, data, error)) << error;
    EXPECT_EQ(data, Sample());
}
#endif

// The replay's input answers as the input plug-in did: a key down while held
// is a repeat and presses nothing; a press counts at one fixed step and until
// the next update; records reach the listeners.
TEST(ReplayInput, AnswersLikeTheInputPlugin)
{
    struct Counter : IListener<InputEvent> {
        bool OnEvent(const InputEvent* e) override
        {
            kinds.push_back(e->kind);
            return false;
        }
        std::vector<int32_t> kinds;
    } counter;
    ReplayInput input;
    input.AddListener(&counter);
    input.Init(nullptr, nullptr);
    input.Feed({kInputKeyDown, kKeyLeft, 0, 0});
    EXPECT_TRUE(input.IsKeyDown(kKeyLeft));
    input.SetFixedStep(true);
    EXPECT_TRUE(input.WasKeyPressed(kKeyLeft));
    input.SetFixedStep(false);
    input.SetFixedStep(true);
    EXPECT_FALSE(input.WasKeyPressed(kKeyLeft)) << "a press counts at one step";
    input.SetFixedStep(false);
    input.Update(0.02f);
    EXPECT_TRUE(input.WasKeyPressed(kKeyLeft));
    input.Feed({kInputKeyDown, kKeyLeft, 0, 0}); // the keyboard's repeat
    input.Update(0.02f);
    EXPECT_FALSE(input.WasKeyPressed(kKeyLeft));
    EXPECT_TRUE(input.IsKeyDown(kKeyLeft));
    input.Feed({kInputKeyUp, kKeyLeft, 0, 0});
    EXPECT_FALSE(input.IsKeyDown(kKeyLeft));
    input.Feed({kInputPointerMoved, 30, 40, 0});
    int32_t at[2] = {0, 0};
    input.GetMousePosition(at);
    EXPECT_EQ(at[0], 40);
    EXPECT_EQ(at[1], 30);
    input.Feed({kInputKeyDown, kKeyRightShift, 0, 0});
    EXPECT_TRUE(input.IsTabReversed());
    input.Shutdown();
    EXPECT_FALSE(input.IsKeyDown(kKeyRightShift));
    EXPECT_EQ(counter.kinds,
              (std::vector<int32_t>{kInputKeyDown, kInputKeyDown, kInputKeyUp, kInputPointerMoved, kInputKeyDown}));
}

TEST(ReplayOptions, ParseAndRefuse)
{
    GameOptions options;
    std::string error;
    ASSERT_TRUE(ParseGameOptions(
        {"--record", "a.qrp", "--replay", "b.qrp", "--verify", "--no-draw", "--autopilot", "--survey", "1", "100"},
        options, error))
        << error;
    EXPECT_EQ(options.replay.recordPath, "a.qrp");
    EXPECT_EQ(options.replay.replayPath, "b.qrp");
    EXPECT_TRUE(options.replay.verify && options.replay.noDraw && options.replay.autopilot && options.replay.survey);
    EXPECT_EQ(options.replay.surveyFirst, 1);
    EXPECT_EQ(options.replay.surveyLast, 100);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--record"}, {"--replay", ""}, {"--survey", "5", "4"}, {"--survey", "0", "4"}, {"--survey", "1"}}) {
        GameOptions o;
        EXPECT_FALSE(ParseGameOptions(bad, o, error)) << bad[0];
    }
}
