// The replay file: everything one run of the game's loop depended on, pass by
// pass, so that playing it back repeats the run bit for bit. Little-endian
// throughout:
//
//   header   "QRPL", format version u16, header length u16, program version
//            (u8 length + bytes), road u32, seed u32, key codes bound to
//            Left, Right and Space u16 each, the loop's start time f32, pass
//            count u32, final state hash u64, [version 2 on: run flags u8
//            (bit 0: the player's results are kept)], CRC-32 of the header
//            bytes before it u32
//   held     [version 2 on] what the run read from outside the program (best
//            results, settings): a u16 count and as many values, each a
//            name (u8 length + bytes, not empty, each name once) and its
//            bytes (u32 length + bytes)
//   passes   pass count times: loop time f32, flags u8 (bit 0: console
//            open; version 3 on, bit 1: console lines follow), state hash
//            after the pass u64, [bit 1: the lines typed into the console
//            before the pass's steps that set a variable, a u16 count and
//            each line as u16 length + bytes], then two groups of input
//            records (those that arrived before the pass's steps, those that
//            arrived during its update), each a u16 count and records of
//            kind u8, a i16, b i16, c i32
//   check    [version 3 on] CRC-32 of every byte of the file before it u32
//   end      "QEND"
//
// Version 1 files (no run flags, no held values, the byte-wise state hash)
// and version 2 files (no console lines, no check of the whole file) still
// play. The reader checks every length against the bytes really there and
// refuses a file with a foreign magic, a newer format version, a header
// that fails its check, a file that fails its whole-file check, an unknown
// run flag, a held value past the end or named twice, an unknown record
// kind, a count past the end or bytes after the end mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The format this program writes; it reads this one and every older one.
constexpr uint16_t kReplayFormatVersion = 3;

struct ReplayRecord {
    int32_t kind = 0;
    int16_t a = 0;
    int16_t b = 0;
    int32_t c = 0;

    bool operator==(const ReplayRecord&) const = default;
};

struct ReplayPass {
    float time = 0;
    bool consoleOpen = false;
    uint64_t hash = 0;
    // Records delivered before the pass's fixed steps, and during its update.
    std::vector<ReplayRecord> early;
    std::vector<ReplayRecord> late;
    // Version 3 on: console lines that set a variable, typed before the
    // pass's steps, in the order they were entered.
    std::vector<std::string> consoleLines;

    bool operator==(const ReplayPass&) const = default;
};

// One value the run read from outside the program, under its name.
struct ReplayHeld {
    std::string name;
    std::string value;

    bool operator==(const ReplayHeld&) const = default;
};

struct ReplayData {
    // The layout the file has (or is to be written in); the state hash
    // follows it too (StateHash.h).
    uint16_t formatVersion = kReplayFormatVersion;
    std::string programVersion;
    uint32_t road = 0;
    uint32_t seed = 0;
    uint16_t keyLeft = 0;
    uint16_t keyRight = 0;
    uint16_t keySpace = 0;
    float startTime = 0;
    uint64_t finalHash = 0;
    // Version 2 on: whether the player's results were kept (false for the
    // autopilot's runs), and the values read from outside, in order.
    bool resultsKept = true;
    std::vector<ReplayHeld> held;
    std::vector<ReplayPass> passes;

    bool operator==(const ReplayData&) const = default;
};

// The program version a replay names in its header.
constexpr char kReplayProgramVersion[] = "1.0";
// A group holds at most this many records (the count is a u16).
constexpr size_t kReplayMaxRecordsPerGroup = 0xFFFF;

// At most this many held values (the count is a u16).
constexpr size_t kReplayMaxHeld = 0xFFFF;
// A pass holds at most this many console lines, each of at most
// kReplayMaxConsoleLineBytes (the counts are u16).
constexpr size_t kReplayMaxConsoleLines = 0xFFFF;
constexpr size_t kReplayMaxConsoleLineBytes = 0xFFFF;

// The file's bytes in replay.formatVersion's layout (1, 2 or 3). Groups
// longer than kReplayMaxRecordsPerGroup are cut, as are held values past
// kReplayMaxHeld, names past 255 bytes and console lines past their limits;
// the layouts before 3 keep no console lines.
std::vector<uint8_t> EncodeReplay(const ReplayData& replay);

// The same bytes in three parts, for a recording that keeps its passes
// elsewhere while they come: the header (naming passCount passes; the
// replay's own passes are not looked at) with the held values; one pass
// appended to out in formatVersion's layout; the end (the whole-file check
// from version 3 on, the end mark) appended to the bytes of the whole file.
std::vector<uint8_t> EncodeReplayHead(const ReplayData& replay, uint32_t passCount);
void AppendReplayPass(std::vector<uint8_t>& out, const ReplayPass& pass, uint16_t formatVersion);
void EndReplay(std::vector<uint8_t>& bytes, uint16_t formatVersion);

// Reads bytes into replay. False with a one-line reason in error (and replay
// left in an unspecified state) when the bytes are not a replay this program
// can play.
bool DecodeReplay(const uint8_t* data, size_t size, ReplayData& replay, std::string& error);

// A replay file is never larger: some eighteen hours of play (a pass takes
// 17 bytes and more, sixty passes a second).
constexpr size_t kReplayMaxFileBytes = size_t{64} << 20;

// Reads the file at path; false with a reason when it cannot be opened, is
// not a regular file (a pipe or a device is refused before anything is
// read), is larger than kReplayMaxFileBytes, cannot be read whole or cannot
// be decoded.
bool LoadReplayFile(const std::string& path, ReplayData& replay, std::string& error);
