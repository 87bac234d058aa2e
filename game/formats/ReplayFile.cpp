/*
 * Turns a recorded run into little-endian bytes and back, and refuses input that breaks the layout
 * with a message. The layout is a header with its own CRC, held values from version 2 on, the
 * passes, a CRC over everything before it from version 3 on, and an end mark. EncodeReplay calls
 * EncodeReplayHead, AppendReplayPass for each pass and EndReplay, in that order, on one growing
 * buffer. LoadReplayFile reads a file into memory for DecodeReplay, which walks the same layout. A
 * field added on one side needs its twin on the other and in the size constants.
 */
#include "game/formats/ReplayFile.h"

#include "imaging/CFile.h"
#include "platform/Win32File.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr char kMagic[4] = {'Q', 'R', 'P', 'L'};
constexpr char kEndMark[4] = {'Q', 'E', 'N', 'D'};

// The record kinds an input plug-in dispatches (framework/plugins/InputEvent.h).
bool IsRecordKind(int32_t kind)
{
    // Kinds 5 and 6 are refused just like 0 or 9, so a new kind must be let in here before a file
    // holding it can be read.
    return (kind >= 1 && kind <= 4) || kind == 7 || kind == 8;
}

// The common reflected CRC-32, worked out bit by bit without a table: the nine characters
// 123456789 give 0xCBF43926.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends to out. Integers go out lowest byte first whatever the machine's own order, so 0x1234 as
// U16 becomes 34 12.
class Writer {
public:
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v)
    {
        for (int i = 0; i < 2; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float v)
    {
        uint32_t bits;
        // The bit pattern is copied, not converted, so a float comes back exactly as it was.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }

    std::vector<uint8_t> out;
};

// Walks a buffer it does not own, which must outlive it. Each read takes all its bytes or none: a
// failed one leaves the position and the output as they were.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // m_at never passes m_size, so the subtraction cannot wrap; m_at + count could, for a huge
    // count.
    bool Has(size_t count) const { return count <= m_size - m_at; }
    size_t At() const { return m_at; }
    size_t Left() const { return m_size - m_at; }
    bool Bytes(void* out, size_t count)
    {
        if (!Has(count))
            return false;
        // An empty string or buffer may come with a null pointer, which memcpy must not get even
        // for zero bytes.
        if (count > 0)
            std::memcpy(out, m_data + m_at, count);
        m_at += count;
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U16(uint16_t& v)
    {
        uint8_t b[2];
        if (!Bytes(b, 2))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        // Built from the highest byte down, so the first byte of the file ends up lowest.
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | b[i];
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint8_t b[8];
        if (!Bytes(b, 8))
            return false;
        v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | b[i];
        return true;
    }
    bool F32(float& v)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// One record: kind 1 byte, a and b 2 each, c 4. WriteGroup and ReadGroup must both keep to it.
constexpr size_t kRecordBytes = 9;
constexpr uint8_t kRunResultsKept = 1;
// Bits of a pass's flag byte; an open console and lines together give 3. The second bit is known
// from version 3 on.
constexpr uint8_t kPassConsoleOpen = 1;
constexpr uint8_t kPassConsoleLines = 2;
// The whole-file check and the end mark.
constexpr size_t kTrailerBytes = 4 + 4;
// The header's fixed fields after the program version's text, CRC included.
constexpr size_t kFixedAfterText = 4 + 4 + 6 + 4 + 4 + 8 + 4;
// A held value's name length, one name byte and its value's length.
constexpr size_t kMinHeldBytes = 1 + 1 + 4;
// time, flags, hash and two empty groups.
constexpr size_t kMinPassBytes = 4 + 1 + 8 + 2 + 2;

// A group longer than the limit is cut to its first records, so the count written matches the
// records that follow.
void WriteGroup(Writer& w, const std::vector<ReplayRecord>& group)
{
    const size_t count = group.size() < kReplayMaxRecordsPerGroup ? group.size() : kReplayMaxRecordsPerGroup;
    w.U16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const ReplayRecord& r = group[i];
        w.U8(static_cast<uint8_t>(r.kind));
        w.U16(static_cast<uint16_t>(r.a));
        w.U16(static_cast<uint16_t>(r.b));
        w.U32(static_cast<uint32_t>(r.c));
    }
}

bool ReadGroup(Reader& r, std::vector<ReplayRecord>& group, size_t pass, std::string& error)
{
    uint16_t count = 0;
    // The whole group is checked at once: a count of 3 needs 27 more bytes. That bounds the
    // resize, and the reads in the loop cannot fail, which is why their results are not looked at.
    if (!r.U16(count) || !r.Has(static_cast<size_t>(count) * kRecordBytes)) {
        error = "the file ends inside pass " + std::to_string(pass) + " (truncated)";
        return false;
    }
    group.resize(count);
    for (ReplayRecord& record : group) {
        uint8_t kind = 0;
        uint16_t a = 0, b = 0;
        uint32_t c = 0;
        r.U8(kind);
        r.U16(a);
        r.U16(b);
        r.U32(c);
        if (!IsRecordKind(kind)) {
            error = "pass " + std::to_string(pass) + " holds an input record of unknown kind " + std::to_string(kind) +
                    " (corrupted)";
            return false;
        }
        record.kind = kind;
        // Back through the signed type of the same width: -1 was written as 0xFFFF and becomes -1
        // again, not 65535.
        record.a = static_cast<int16_t>(a);
        record.b = static_cast<int16_t>(b);
        record.c = static_cast<int32_t>(c);
    }
    return true;
}

// Called just for a pass that has lines, since ReadConsoleLines refuses a count of 0. Extra lines,
// and the bytes of a line beyond its limit, are left out.
void WriteConsoleLines(Writer& w, const std::vector<std::string>& lines)
{
    const size_t count = lines.size() < kReplayMaxConsoleLines ? lines.size() : kReplayMaxConsoleLines;
    w.U16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const size_t length =
            lines[i].size() < kReplayMaxConsoleLineBytes ? lines[i].size() : kReplayMaxConsoleLineBytes;
        w.U16(static_cast<uint16_t>(length));
        w.Bytes(lines[i].data(), length);
    }
}

bool ReadConsoleLines(Reader& r, std::vector<std::string>& lines, size_t pass, std::string& error)
{
    uint16_t count = 0;
    // Every line takes its length at least.
    if (!r.U16(count) || count > r.Left() / 2) {
        error = "the file ends inside pass " + std::to_string(pass) + " (truncated)";
        return false;
    }
    // The flag says there are lines.
    if (count == 0) {
        error = "pass " + std::to_string(pass) + " says it holds console lines but holds none (corrupted)";
        return false;
    }
    lines.resize(count);
    for (std::string& line : lines) {
        uint16_t length = 0;
        if (!r.U16(length) || !r.Has(length)) {
            error = "the file ends inside pass " + std::to_string(pass) + " (truncated)";
            return false;
        }
        // The string gets its full length first so that its own storage can be read into; the
        // bytes are known to be there.
        line.assign(length, '\0');
        r.Bytes(line.data(), length);
    }
    return true;
}

bool ReadHeld(Reader& r, std::vector<ReplayHeld>& held, std::string& error)
{
    uint16_t count = 0;
    // Bounds the resize by what the file can hold: with 60 bytes left, at most 10 values of 6
    // bytes can follow.
    if (!r.U16(count) || count > r.Left() / kMinHeldBytes) {
        error = "the file ends inside its held values (truncated)";
        return false;
    }
    held.resize(count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        ReplayHeld& value = held[i];
        uint8_t nameLength = 0;
        uint32_t valueLength = 0;
        if (!r.U8(nameLength)) {
            error = "the file ends inside held value " + std::to_string(i + 1) + " (truncated)";
            return false;
        }
        if (nameLength == 0) {
            error = "held value " + std::to_string(i + 1) + " has no name (corrupted)";
            return false;
        }
        value.name.assign(nameLength, '\0');
        // The value's length is a full 32-bit number, so it is held against the bytes left before
        // the string below is given that size.
        if (!r.Bytes(value.name.data(), nameLength) || !r.U32(valueLength) || !r.Has(valueLength)) {
            error = "the file ends inside held value " + std::to_string(i + 1) + " (truncated)";
            return false;
        }
        // insert gives false in second when the name is there already, so a name stands for one
        // value at most.
        if (!names.insert(value.name).second) {
            error = "the held value " + value.name + " comes twice (corrupted)";
            return false;
        }
        value.value.assign(valueLength, '\0');
        r.Bytes(value.value.data(), valueLength);
    }
    return true;
}

} // namespace

// The count is the caller's: replay.passes is not looked at here, so the head can be written apart
// from the passes. It must equal the number of passes appended, or DecodeReplay fails.
std::vector<uint8_t> EncodeReplayHead(const ReplayData& replay, uint32_t passCount)
{
    Writer w;
    w.Bytes(kMagic, 4);
    w.U16(replay.formatVersion);
    // The header's length is not known yet, so two bytes are held open here and filled in once the
    // fields are written.
    const size_t lengthAt = w.out.size();
    w.U16(0);
    // The length has one byte, so a longer text is cut to 255 bytes.
    const size_t versionLength = replay.programVersion.size() < 255 ? replay.programVersion.size() : 255;
    w.U8(static_cast<uint8_t>(versionLength));
    w.Bytes(replay.programVersion.data(), versionLength);
    w.U32(replay.road);
    w.U32(replay.seed);
    w.U16(replay.keyLeft);
    w.U16(replay.keyRight);
    w.U16(replay.keySpace);
    w.F32(replay.startTime);
    w.U32(passCount);
    w.U64(replay.finalHash);
    const bool held = replay.formatVersion >= 2;
    if (held)
        w.U8(replay.resultsKept ? kRunResultsKept : 0);
    // The 4 counts the CRC, which is still to be written. With a 5-byte version text, a version 2
    // header is 49 bytes long.
    const size_t headerLength = w.out.size() + 4;
    w.out[lengthAt] = static_cast<uint8_t>(headerLength);
    w.out[lengthAt + 1] = static_cast<uint8_t>(headerLength >> 8);
    // Covers the header from the magic on, its length included, so the length has to be filled in
    // before this.
    w.U32(Crc32(w.out.data(), w.out.size()));

    if (held) {
        const size_t count = replay.held.size() < kReplayMaxHeld ? replay.held.size() : kReplayMaxHeld;
        w.U16(static_cast<uint16_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const ReplayHeld& value = replay.held[i];
            // For the file to be read back, names must not be empty and must differ within their
            // first 255 bytes.
            const size_t nameLength = value.name.size() < 255 ? value.name.size() : 255;
            w.U8(static_cast<uint8_t>(nameLength));
            w.Bytes(value.name.data(), nameLength);
            w.U32(static_cast<uint32_t>(value.value.size()));
            w.Bytes(value.value.data(), value.value.size());
        }
    }
    // out is a member of a local, not a local itself, so without the move the whole buffer would
    // be copied.
    return std::move(w.out);
}

// Adds one pass behind what out holds. formatVersion must be the one in the head, because it
// decides which flags and fields a pass may have.
void AppendReplayPass(std::vector<uint8_t>& out, const ReplayPass& pass, uint16_t formatVersion)
{
    Writer w;
    // The buffer is lent to the writer and swapped back at the end, so appending does not copy the
    // passes already in it.
    w.out.swap(out);
    // Before version 3 a pass has no place for console lines, so they are left out and the flag
    // stays clear.
    const bool passLines = formatVersion >= 3 && !pass.consoleLines.empty();
    w.F32(pass.time);
    w.U8(static_cast<uint8_t>((pass.consoleOpen ? kPassConsoleOpen : 0) | (passLines ? kPassConsoleLines : 0)));
    w.U64(pass.hash);
    if (passLines)
        WriteConsoleLines(w, pass.consoleLines);
    WriteGroup(w, pass.early);
    WriteGroup(w, pass.late);
    w.out.swap(out);
}

// Call it once, after the last pass, with the bytes from the magic on: the CRC starts at the first
// byte, as DecodeReplay's check does.
void EndReplay(std::vector<uint8_t>& bytes, uint16_t formatVersion)
{
    Writer w;
    w.out.swap(bytes);
    if (formatVersion >= 3)
        w.U32(Crc32(w.out.data(), w.out.size()));
    w.Bytes(kEndMark, 4);
    w.out.swap(bytes);
}

std::vector<uint8_t> EncodeReplay(const ReplayData& replay)
{
    std::vector<uint8_t> bytes = EncodeReplayHead(replay, static_cast<uint32_t>(replay.passes.size()));
    for (const ReplayPass& pass : replay.passes)
        AppendReplayPass(bytes, pass, replay.formatVersion);
    EndReplay(bytes, replay.formatVersion);
    return bytes;
}

// On failure error says why, and replay may be partly filled, so its contents count only when the
// result is true.
bool DecodeReplay(const uint8_t* data, size_t size, ReplayData& replay, std::string& error)
{
    Reader r(data, size);
    char magic[4];
    if (!r.Bytes(magic, 4)) {
        error = "the file is too short to be a replay (truncated)";
        return false;
    }
    if (std::memcmp(magic, kMagic, 4) != 0) {
        error = "this is not a replay file (foreign)";
        return false;
    }
    uint16_t version = 0, headerLength = 0;
    if (!r.U16(version) || !r.U16(headerLength)) {
        error = "the file ends inside its header (truncated)";
        return false;
    }
    // Refused before anything further is read, as the layout of a newer version is not known here.
    if (version > kReplayFormatVersion) {
        error = "the replay has format version " + std::to_string(version) + ", newer than this program's " +
                std::to_string(kReplayFormatVersion) + " (newer)";
        return false;
    }
    if (version == 0) {
        error = "the replay has format version 0 (corrupted)";
        return false;
    }
    replay.formatVersion = version;
    const size_t runFlagBytes = version >= 2 ? 1 : 0;
    // Eight bytes are read so far, so the least length is 43 in version 1 and 44 from version 2
    // on. This also keeps the subtractions below from wrapping.
    if (headerLength < r.At() + 1 + kFixedAfterText + runFlagBytes) {
        error = "the replay header length " + std::to_string(headerLength) + " is too small (corrupted)";
        return false;
    }
    if (!r.Has(headerLength - r.At())) {
        error = "the file ends inside its header (truncated)";
        return false;
    }
    // Taken straight from the data, because the reader still stands at the version text and has
    // yet to go through the fields.
    const uint32_t crcStored =
        static_cast<uint32_t>(data[headerLength - 4]) | (static_cast<uint32_t>(data[headerLength - 3]) << 8) |
        (static_cast<uint32_t>(data[headerLength - 2]) << 16) | (static_cast<uint32_t>(data[headerLength - 1]) << 24);
    if (Crc32(data, headerLength - 4u) != crcStored) {
        error = "the replay header fails its check (corrupted)";
        return false;
    }
    // From version 3 on the whole file is checked before any pass is read:
    // a pass changed anywhere is refused, not played. A file that does not
    // end with the end mark cannot be whole; reading it says where it
    // fails.
    const bool checked = version >= 3;
    // The header is known to fit, so size - headerLength cannot wrap. The two trailer fields must
    // lie behind it, or the last 8 bytes could be part of the header.
    if (checked && size - headerLength >= kTrailerBytes && std::memcmp(data + size - 4, kEndMark, 4) == 0) {
        const size_t checkAt = size - kTrailerBytes;
        const uint32_t fileCrc = static_cast<uint32_t>(data[checkAt]) | (static_cast<uint32_t>(data[checkAt + 1]) << 8) |
                                 (static_cast<uint32_t>(data[checkAt + 2]) << 16) |
                                 (static_cast<uint32_t>(data[checkAt + 3]) << 24);
        if (Crc32(data, checkAt) != fileCrc) {
            error = "the replay fails its check (corrupted)";
            return false;
        }
    }

    uint8_t versionLength = 0;
    r.U8(versionLength);
    replay.programVersion.assign(versionLength, '\0');
    uint32_t passCount = 0;
    // The header's fixed fields after the version text end 4 bytes before its
    // end; a header whose length disagrees with its text is refused.
    if (r.At() + versionLength + kFixedAfterText + runFlagBytes != headerLength) {
        error = "the replay header's length does not match its fields (corrupted)";
        return false;
    }
    // The lengths agree and the header is all there, so the reads up to its CRC cannot fail and
    // end exactly at headerLength.
    r.Bytes(replay.programVersion.data(), versionLength);
    r.U32(replay.road);
    r.U32(replay.seed);
    r.U16(replay.keyLeft);
    r.U16(replay.keyRight);
    r.U16(replay.keySpace);
    r.F32(replay.startTime);
    r.U32(passCount);
    r.U64(replay.finalHash);
    // Version 1 has no run flags; its runs count as having kept their results.
    replay.resultsKept = true;
    if (runFlagBytes > 0) {
        uint8_t runFlags = 0;
        r.U8(runFlags);
        if ((runFlags & ~kRunResultsKept) != 0) {
            error = "the replay header has unknown run flags (corrupted)";
            return false;
        }
        replay.resultsKept = (runFlags & kRunResultsKept) != 0;
    }
    // The header's CRC was compared above; it is read here just to step over it to what follows.
    uint32_t crc = 0;
    r.U32(crc);
    replay.held.clear();
    if (version >= 2 && !ReadHeld(r, replay.held, error))
        return false;

    // Memory follows the file: every pass takes at least kMinPassBytes.
    if (passCount > r.Left() / kMinPassBytes) {
        error = "the replay names " + std::to_string(passCount) + " passes, more than the file holds (truncated)";
        return false;
    }
    // Emptied first because resize alone keeps old elements: in a replay used before, a pass
    // without the lines flag would keep its earlier console lines.
    replay.passes.clear();
    replay.passes.resize(passCount);
    for (size_t i = 0; i < passCount; ++i) {
        ReplayPass& pass = replay.passes[i];
        uint8_t flags = 0;
        if (!r.F32(pass.time) || !r.U8(flags) || !r.U64(pass.hash)) {
            error = "the file ends inside pass " + std::to_string(i + 1) + " (truncated)";
            return false;
        }
        // A flag byte of 2 is therefore valid in version 3 but refused in version 2.
        const unsigned knownFlags = kPassConsoleOpen | (version >= 3 ? kPassConsoleLines : 0);
        if ((flags & ~knownFlags) != 0) {
            error = "pass " + std::to_string(i + 1) + " has unknown flags (corrupted)";
            return false;
        }
        pass.consoleOpen = (flags & kPassConsoleOpen) != 0;
        if ((flags & kPassConsoleLines) != 0 && !ReadConsoleLines(r, pass.consoleLines, i + 1, error))
            return false;
        // Lines, early, late: the order in which AppendReplayPass writes them.
        if (!ReadGroup(r, pass.early, i + 1, error) || !ReadGroup(r, pass.late, i + 1, error))
            return false;
    }
    if (checked) {
        // Not compared here: a file that passes the tests below ends with the end mark, so its CRC
        // was compared before the passes were read.
        uint32_t fileCrc = 0;
        if (!r.U32(fileCrc)) {
            error = "the file ends before its check (truncated)";
            return false;
        }
    }
    char end[4];
    if (!r.Bytes(end, 4)) {
        error = "the file ends before its end mark (truncated)";
        return false;
    }
    if (std::memcmp(end, kEndMark, 4) != 0) {
        error = "the replay's end mark is missing (corrupted)";
        return false;
    }
    // The end mark must be the last thing in the data, so a file with something appended is
    // refused.
    if (r.Left() != 0) {
        error = "there are " + std::to_string(r.Left()) + " bytes after the replay's end mark (corrupted)";
        return false;
    }
    return true;
}

bool LoadReplayFile(const std::string& path, ReplayData& replay, std::string& error)
{
    // Through the platform's file calls, which never wait in the open: a
    // pipe or a device is refused by its type, a file past the cap by its
    // size, before a byte is read.
    CFile file;
    if (!file.Open(path.c_str(), CFile::ModeRead)) {
        error = "cannot open " + path;
        return false;
    }
    if (GetFileType(file.GetHandle()) != FILE_TYPE_DISK) {
        error = path + " is not a regular file";
        return false;
    }
    const uint64_t size = file.GetSize();
    if (size > kReplayMaxFileBytes) {
        error = path + " is larger than any replay (more than " + std::to_string(kReplayMaxFileBytes >> 20) + " MiB)";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file is not read at all; DecodeReplay then reports it as too short.
    const uint32_t got = size > 0 ? file.Read(bytes.data(), static_cast<uint32_t>(size)) : 0;
    // One byte more than the size said shows a file that grew meanwhile.
    uint8_t more = 0;
    if (got != size || file.Read(&more, 1) != 0) {
        error = "cannot read " + path + " whole (it changed while it was read)";
        return false;
    }
    file.Close();
    // Decoding works on the bytes in memory alone, so the file is closed by now. The path is put
    // before the message, which does not name the file.
    if (!DecodeReplay(bytes.data(), bytes.size(), replay, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
