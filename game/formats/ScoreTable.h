// Named scores with optional extra bytes, and the score files that hold
// them. An open table (rows 0) reads a file with a magic and a count; a
// fixed table of R rows reads R entries from the start of the file.
#pragma once

#include "game/formats/ScoreEntry.h"

#include <cstdint>
#include <vector>

class CStream;

class ScoreTable {
public:
    static constexpr uint32_t kMagic = 0xCDCDCDCDu;
    // An open table makes every entry its count asks for, up to this many
    // even when the file ends first; a larger count is cut to the entries
    // the rest of the file can begin, so that memory follows the file's size.
    static constexpr uint32_t kEntriesWithoutData = 1024;

    // rows entries with empty names, score 0 and blobSize zero bytes each.
    void Create(int32_t rows, uint32_t blobSize, uint8_t flag);
    // False, with the table unchanged, when the file cannot be opened or its
    // layout does not match the table's.
    bool Load(const char* path);
    bool Load(CStream& stream);
    void Copy(const ScoreTable& other);

    const std::vector<ScoreEntry>& Entries() const { return m_entries; }
    int32_t Rows() const { return m_rows; }
    uint32_t BlobSize() const { return m_blobSize; }
    uint8_t Flag() const { return m_flag; }

private:
    bool LoadOpen(CStream& stream);
    bool LoadFixed(CStream& stream);
    void ReadEntryRest(CStream& stream, ScoreEntry& entry);

    std::vector<ScoreEntry> m_entries;
    int32_t m_rows = 0;
    uint32_t m_blobSize = 0;
    uint8_t m_flag = 0;
};
