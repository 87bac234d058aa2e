/*
 * Keeps a table of scores and fills it from a binary stream in one of two layouts, chosen by the
 * row count that Create stored. A fixed load needs Create first, because LoadFixed fills the
 * entries already there, while LoadOpen replaces them with its own. Both read the score themselves
 * and leave the rest to ReadEntryRest, which takes the blob's length from m_blobSize, since the
 * stream doesn't carry it.
 */
#include "game/formats/ScoreTable.h"

#include "imaging/CFile.h"

#include <algorithm>

void ScoreTable::Create(int32_t rows, uint32_t blobSize, uint8_t flag)
{
    m_entries.clear();
    m_rows = rows;
    m_blobSize = blobSize;
    m_flag = flag;
    for (int32_t i = 0; i < rows; ++i) {
        ScoreEntry entry;
        entry.blobSize = blobSize;
        entry.blob.assign(blobSize, 0);
        m_entries.push_back(std::move(entry));
    }
}

void ScoreTable::Copy(const ScoreTable& other)
{
    if (&other == this)
        return;
    m_entries = other.m_entries;
    m_rows = other.m_rows;
    m_blobSize = other.m_blobSize;
    m_flag = other.m_flag;
}

bool ScoreTable::Load(const char* path)
{
    CFile file;
    if (path == nullptr || !file.Open(path, CFile::ModeRead))
        return false;
    bool loaded = Load(file);
    file.Close();
    return loaded;
}

bool ScoreTable::Load(CStream& stream)
{
    return m_rows > 0 ? LoadFixed(stream) : LoadOpen(stream);
}

// Name and blob of an entry whose score has been read.
void ScoreTable::ReadEntryRest(CStream& stream, ScoreEntry& entry)
{
    stream.ReadString(entry.name);
    entry.blobSize = m_blobSize;
    entry.blob.resize(m_blobSize);
    if (m_blobSize > 0)
        stream.Read(entry.blob.data(), m_blobSize);
}

bool ScoreTable::LoadOpen(CStream& stream)
{
    uint32_t magic = stream.ReadDword();
    // Checked before the entries are cleared, so a refused stream leaves the table as it was.
    if (stream.IsEof() || magic != kMagic)
        return false;
    m_entries.clear();
    uint32_t count = stream.ReadDword();
    // Each entry takes at least its score, its name length and its blob. A
    // count no file could hold costs memory for nothing: beyond a small
    // number, make no more entries than the rest of the file can begin.
    uint64_t position = static_cast<uint64_t>(std::max<int64_t>(stream.Tell(), 0));
    uint64_t size = stream.GetSize();
    uint64_t left = size > position ? size - position : 0;
    uint64_t entrySize = 8 + static_cast<uint64_t>(m_blobSize);
    // Rounded up, so that a last entry cut short still counts: without blobs, 20 bytes left give
    // (20 + 7) / 8 = 3. A count of 5000 would then make max(3, 1024) = 1024 entries.
    uint64_t possible = (left + entrySize - 1) / entrySize;
    uint64_t made = std::min<uint64_t>(count, std::max<uint64_t>(possible, kEntriesWithoutData));
    m_entries.resize(static_cast<size_t>(made));
    for (ScoreEntry& entry : m_entries) {
        entry.blobSize = m_blobSize;
        entry.blob.assign(m_blobSize, 0);
    }
    for (ScoreEntry& entry : m_entries) {
        entry.score = stream.ReadDword();
        // The entries not reached keep their empty names and zeroed blobs, and the load still
        // succeeds.
        if (stream.IsEof())
            break;
        ReadEntryRest(stream, entry);
    }
    return true;
}

bool ScoreTable::LoadFixed(CStream& stream)
{
    stream.Seek(0, 0);
    bool ended = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ScoreEntry& entry = m_entries[i];
        uint32_t score = ended ? 0 : stream.ReadDword();
        // The magic where the first score belongs marks the open layout; nothing has been written
        // to the table yet.
        if (i == 0 && score == kMagic)
            return false;
        entry.score = score;
        if (!ended && stream.IsEof())
            ended = true;
        // Rows past the end stay in the table without a name, and their blobs keep what they held.
        if (ended) {
            entry.name.clear();
            continue;
        }
        ReadEntryRest(stream, entry);
    }
    return true;
}
