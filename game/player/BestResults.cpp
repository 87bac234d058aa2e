/*
 * Keeps one road's ranked results and moves them between memory, the user's file and the values
 * held for a run. Load takes the table from the held values or, on first use, from the files;
 * Insert places a result and Save holds the table again before writing it. Serialize and Parse
 * share one byte layout for both the file and the held copy. A damaged user file is renamed, or
 * else its path is remembered so that SaveTo refuses to overwrite it.
 */
#include "game/player/BestResults.h"

#include "game/GameServices.h"
#include "game/replay/HeldValues.h"

#include "game/player/UserFile.h"
#include "imaging/CMemoryStream.h"
#include "imaging/DataPath.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace {

void PutDword(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first whatever the machine: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetDword(const std::vector<uint8_t>& blob, size_t at)
{
    uint32_t value = 0;
    // Bytes past the end of the blob count as zero, so a short blob gives a smaller number instead
    // of a read out of bounds.
    for (size_t i = 0; i < 4 && at + i < blob.size(); ++i)
        value |= static_cast<uint32_t>(blob[at + i]) << (8 * i);
    return value;
}

// No table of ten entries comes near this size; a larger file is no table.
constexpr size_t kLargestTable = 1u << 20;

// Damaged files that could not be set aside, which this run never writes.
std::set<std::string>& KeptOffPaths()
{
    // Shared by all BestResults objects, so a table loaded later from the held values still learns
    // that its file must not be written.
    static std::set<std::string> paths;
    return paths;
}

bool Ranks(const BestResult& a, const BestResult& b)
{
    // More coins win, then the shorter time. Two equal results do not outrank each other, which
    // PlaceOf relies on.
    if (a.coins != b.coins)
        return a.coins > b.coins;
    return a.milliseconds < b.milliseconds;
}

} // namespace

std::string BestResults::UserPath(int road)
{
    std::string folder = UserFolderPath(UserFolder::Data, "quorrel");
    // Without a data folder the path is empty; callers take that as having no user file.
    if (folder.empty())
        return {};
    return folder + "/score_" + std::to_string(road) + ".dat";
}

bool BestResults::Load(int road, const char* shippedPath)
{
    // A run reads each road's table from the files once; the run's replay
    // holds what it read.
    bool loaded = true;
    bool fromFiles = false;
    const std::string held = RunValues().Read(HeldName(road), [&] {
        // Set only if the callback runs, which tells a read from the files apart from one answered
        // by held values.
        fromFiles = true;
        loaded = LoadFromFiles(road, shippedPath);
        // Stored even when loading failed; the held copy is then an empty table, and later loads
        // in the run see the same.
        const std::vector<uint8_t> bytes = Serialize();
        return std::string(bytes.begin(), bytes.end());
    });
    m_road = road;
    // LoadFromFiles has already filled the entries and the path to keep off, so nothing is left to
    // rebuild.
    if (fromFiles)
        return loaded;
    m_entries.clear();
    m_keepOff.clear();
    // The files were not touched on this path, so the mark on a damaged file has to be fetched
    // from the shared set.
    const std::string user = UserPath(road);
    if (!user.empty() && KeptOffPaths().contains(user))
        m_keepOff = user;
    if (!held.empty() && !Parse(std::vector<uint8_t>(held.begin(), held.end())))
        std::fprintf(stderr,
                     "quorrel: the best results of road %d held by the replay are damaged; they are not shown\n", road);
    return true;
}

std::string BestResults::HeldName(int road)
{
    return "best_results " + std::to_string(road);
}

bool BestResults::LoadFromFiles(int road, const char* shippedPath)
{
    m_road = road;
    m_entries.clear();
    m_keepOff.clear();
    std::string user = UserPath(road);
    if (!user.empty()) {
        std::vector<uint8_t> bytes;
        // Only the existence of the file matters here; LoadFile reads it again for its content. An
        // existing user file wins even when damaged, and the shipped table is not used in its
        // place.
        if (ReadUserFile(user, 0, bytes) != UserFileRead::Missing) {
            bool loaded = LoadFile(user, true);
            m_road = road;
            return loaded;
        }
    }
    const char* shipped = shippedPath != nullptr ? shippedPath : DataPath("score_%d.dat", road);
    // A broken shipped table is reported but not renamed, and Load still succeeds with an empty
    // list.
    if (shipped != nullptr)
        LoadFile(shipped, false);
    m_road = road;
    return true;
}

bool BestResults::Parse(const std::vector<uint8_t>& bytes)
{
    // Read through the score-table loader, then held to the layout this
    // program writes: at most ten entries, every byte of the file accounted
    // for. Anything else is a broken or foreign table.
    ScoreTable table;
    table.Create(0, kBlobSize, 0);
    CMemoryStream stream(bytes.data(), bytes.size());
    bool wellFormed = table.Load(stream) && table.Entries().size() <= kKept;
    if (wellFormed) {
        // Has to come before the comparison, because Serialize writes m_entries. Writing the table
        // back and comparing catches surplus bytes that the loader itself may accept.
        FromTable(table);
        wellFormed = Serialize() == bytes;
    }
    if (!wellFormed)
        m_entries.clear();
    return wellFormed;
}

bool BestResults::LoadFile(const std::string& path, bool setAsideBroken)
{
    m_entries.clear();
    m_keepOff.clear();
    std::vector<uint8_t> bytes;
    const UserFileRead read = ReadUserFile(path, kLargestTable + 1, bytes);
    // Having no file is a normal start with an empty table, not a failure.
    if (read == UserFileRead::Missing)
        return true;
    if (read == UserFileRead::Failed) {
        std::fprintf(stderr, "quorrel: cannot read the best results %s\n", path.c_str());
        return false;
    }
    if (Parse(bytes))
        return true;
    if (!setAsideBroken) {
        std::fprintf(stderr, "quorrel: the best results %s are damaged; they are not shown\n", path.c_str());
        return false;
    }
    const std::string aside = path + ".broken";
    // Renaming frees the path for a new table and keeps the damaged bytes. The function returns
    // false even then, so the caller learns that the old results were not loaded.
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "quorrel: the best results %s are damaged; kept as %s, a new table starts\n", path.c_str(),
                     aside.c_str());
    else {
        std::fprintf(stderr, "quorrel: the best results %s are damaged and cannot be set aside: %s\n", path.c_str(),
                     std::strerror(errno));
        // Left where it is, it is not written over either.
        m_keepOff = path;
        KeptOffPaths().insert(path);
    }
    return false;
}

void BestResults::FromTable(const ScoreTable& table)
{
    m_entries.clear();
    for (const ScoreEntry& entry : table.Entries()) {
        BestResult result;
        result.name = entry.name;
        result.coins = entry.score;
        // The blob holds the time in its first four bytes and the date in the next four, the order
        // in which Serialize writes them.
        result.milliseconds = GetDword(entry.blob, 0);
        result.date = GetDword(entry.blob, 4);
        m_entries.push_back(result);
    }
}

int BestResults::PlaceOf(uint32_t coins, uint32_t milliseconds) const
{
    // A run without coins gets no place, even in an empty table.
    if (coins == 0)
        return -1;
    BestResult probe;
    probe.coins = coins;
    probe.milliseconds = milliseconds;
    // A new result ranks after an equal one already there.
    size_t place = 0;
    // Stops at the first entry the new result outranks, so the entries must be sorted best first.
    // With coins 9, 7, 7 and equal times, another 7 gets place 3. Behind a full table the place
    // equals kKept and becomes -1.
    while (place < m_entries.size() && !Ranks(probe, m_entries[place]))
        ++place;
    return place < kKept ? static_cast<int>(place) : -1;
}

int BestResults::Insert(const BestResult& result)
{
    int place = PlaceOf(result.coins, result.milliseconds);
    if (place < 0)
        return -1;
    // Inserting at that place keeps the order. The table grows by at most one entry, so the trim
    // drops the last one and the returned place stays valid.
    m_entries.insert(m_entries.begin() + place, result);
    if (m_entries.size() > kKept)
        m_entries.resize(kKept);
    return place;
}

bool BestResults::Rename(int place, const std::string& name)
{
    // Also turns away the -1 that Insert returns for a result without a place. Names take no part
    // in the ranking, so the order is unaffected.
    if (place < 0 || static_cast<size_t>(place) >= m_entries.size())
        return false;
    m_entries[static_cast<size_t>(place)].name = name;
    return true;
}

std::vector<uint8_t> BestResults::Serialize() const
{
    std::vector<uint8_t> out;
    // Layout: magic, entry count, then for each entry the coins, name length, name bytes, time and
    // date. An entry with a four-letter name takes 20 bytes. Parse demands exactly these bytes, so
    // a change here makes existing files count as damaged.
    PutDword(out, ScoreTable::kMagic);
    PutDword(out, static_cast<uint32_t>(m_entries.size()));
    for (const BestResult& result : m_entries) {
        PutDword(out, result.coins);
        PutDword(out, static_cast<uint32_t>(result.name.size()));
        out.insert(out.end(), result.name.begin(), result.name.end());
        PutDword(out, result.milliseconds);
        PutDword(out, result.date);
    }
    return out;
}

void BestResults::Hold() const
{
    const std::vector<uint8_t> bytes = Serialize();
    // Uses the same name as Load, so m_road must already be set by a load.
    RunValues().Write(HeldName(m_road), std::string(bytes.begin(), bytes.end()));
}

bool BestResults::Save() const
{
    // Later reads in this run see the new table, written or not.
    Hold();
    // When user files may not be written, holding the table is all there is to do, and that counts
    // as success.
    if (!UserFilesWritable())
        return true;
    const std::string path = UserPath(m_road);
    if (path.empty()) {
        std::fprintf(stderr, "quorrel: no folder for the best results (HOME is not set)\n");
        return false;
    }
    return SaveTo(path);
}

bool BestResults::SaveTo(const std::string& path) const
{
    // Matches only a damaged file that could not be renamed; writing would destroy the sole copy
    // of it.
    if (path == m_keepOff) {
        std::fprintf(stderr, "quorrel: the damaged best results %s are kept; this result is not written\n",
                     path.c_str());
        return false;
    }
    const size_t slash = path.rfind('/');
    // The folder is created first if needed. A bare file name or one directly under the root has
    // no folder to make.
    if (slash != std::string::npos && slash > 0 && !MakeUserFolder(path.substr(0, slash)))
        return false;
    const std::vector<uint8_t> bytes = Serialize();
    return WriteFileReplacing(path, bytes.data(), bytes.size());
}

uint32_t TodayAsNumber()
{
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr)
        return 0;
    // The year counts from 1900 and the month from 0, hence the two corrections. 1 February 2003
    // becomes 20030201, so later days are larger numbers; 0 means the local time was unavailable.
    return static_cast<uint32_t>((local->tm_year + 1900) * 10000 + (local->tm_mon + 1) * 100 + local->tm_mday);
}

std::string FormatRunTime(uint32_t milliseconds)
{
    char text[32];
    // The padding to three digits matters: 61007 ms is 61.007 s, not 61.7 s.
    std::snprintf(text, sizeof text, "%u.%03u s", milliseconds / 1000, milliseconds % 1000);
    return text;
}

std::string FormatRunDate(uint32_t date)
{
    char text[32];
    // Takes the digits of TodayAsNumber apart: 20030201 gives 2003, then 200302 % 100 = 2, then 1,
    // shown as 2003-02-01. An unknown date of 0 shows as 0000-00-00.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return text;
}
