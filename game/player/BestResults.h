// The best results of one road: the ten runs that collected the most coins,
// each with its player's name, the run's time in milliseconds and the day it
// was played. Kept as an open score table whose entries carry an 8-byte blob
// (time in ms, date as YYYYMMDD, both uint32 little-endian), one file per
// road named score_<road>.dat. The program writes only the user's copy in
// the user's data folder; a copy beside the program is read when the user
// has none.
#pragma once

#include "game/formats/ScoreTable.h"

#include <cstdint>
#include <string>
#include <vector>

struct BestResult {
    std::string name;
    uint32_t coins = 0;
    uint32_t milliseconds = 0;
    uint32_t date = 0; // YYYYMMDD
};

class BestResults {
public:
    static constexpr size_t kKept = 10;
    static constexpr uint32_t kBlobSize = 8;

    // The user's file for the road: <data folder>/score_<road>.dat; empty
    // when the user has no data folder.
    static std::string UserPath(int road);

    // Reads the road's table: the user's file, else the one in the program's
    // data folder, else none (an empty table). A user's file that does not
    // hold a well-formed table is reported and renamed to <name>.broken, so
    // that the next write starts a fresh table beside it. False only for
    // such a broken file. shippedPath names the program's copy (by default
    // score_<road>.dat in the data folder beside the program).
    // Within a held run (HeldValues.h) the files are read once per road and
    // the replay keeps what they held.
    bool Load(int road, const char* shippedPath = nullptr);
    // Reads the table at path. Missing: empty table, true. Unreadable or
    // malformed: empty table, report; set aside when asked; false.
    bool LoadFile(const std::string& path, bool setAsideBroken);

    // Where a run with these coins and time would enter (0 = best), or -1
    // when it does not enter. Runs without a coin never enter.
    int PlaceOf(uint32_t coins, uint32_t milliseconds) const;
    // Enters the result in order (more coins first, then the shorter time,
    // then the earlier entry) and drops what falls past the tenth place.
    // Returns its place, or -1.
    int Insert(const BestResult& result);
    // Renames the entry at place; false for a place outside the table.
    bool Rename(int place, const std::string& name);
    // Later reads of the road's table in this run see this table (HeldValues.h).
    void Hold() const;
    // Holds the table and writes it to the user's file for its road,
    // replacing the old file only once the new one is complete. The game
    // itself writes through BestResultsFile, which merges with the file.
    bool Save() const;
    bool SaveTo(const std::string& path) const;

    // The file's bytes in the open score-table layout.
    std::vector<uint8_t> Serialize() const;

    int Road() const { return m_road; }
    const std::vector<BestResult>& Entries() const { return m_entries; }
    const BestResult* Best() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

    // The name a run's replay holds the road's table under.
    static std::string HeldName(int road);

private:
    bool LoadFromFiles(int road, const char* shippedPath);
    // The table in bytes of the layout Serialize writes; false (and an
    // empty table) for anything else.
    bool Parse(const std::vector<uint8_t>& bytes);
    void FromTable(const ScoreTable& table);

    int m_road = 0;
    std::vector<BestResult> m_entries;
    // A damaged file that could not be set aside: never written over.
    std::string m_keepOff;
};

// Today's date as YYYYMMDD, local time.
uint32_t TodayAsNumber();
// "12.345 s" for milliseconds.
std::string FormatRunTime(uint32_t milliseconds);
// "2026-12-16" for YYYYMMDD.
std::string FormatRunDate(uint32_t date);
