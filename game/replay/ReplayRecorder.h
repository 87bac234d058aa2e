// The passes of a run being recorded. A run records every pass from the
// program's start, however long the menu or its demo runs before anybody
// plays; held in memory that would grow by each pass for as long as the
// program runs. The recorder encodes each pass as the replay file will hold
// it and writes them, a block at a time, to a scratch file of its own that
// vanishes when it is closed; memory holds one block. Without a folder for
// the scratch file the passes stay in memory. A run that outgrows the
// largest replay (kReplayMaxFileBytes) keeps no further passes.
#pragma once

#include "game/formats/ReplayFile.h"
#include "platform/Win32Handle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ReplayRecorder {
public:
    // Bytes kept in memory before they go to the scratch file.
    static constexpr size_t kBlockBytes = 64 * 1024;

    ReplayRecorder() = default;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;
    ~ReplayRecorder();

    // Starts a recording in formatVersion's layout with its scratch file in
    // folder (empty, or a folder that cannot take it: in memory). Passes of
    // an earlier recording are dropped.
    void Start(const std::string& folder, uint16_t formatVersion);
    // Keeps one pass; false (and the pass dropped) once the run has
    // outgrown the largest replay.
    bool Add(const ReplayPass& pass);

    size_t Passes() const { return m_passes; }
    // The digest of the last pass kept (0 before the first).
    uint64_t LastHash() const { return m_lastHash; }
    bool Outgrown() const { return m_outgrown; }
    // Whether the passes go to a scratch file (else they stay in memory).
    bool Spooling() const { return m_spool != INVALID_HANDLE_VALUE; }
    // The passes' bytes held in memory now.
    size_t BytesInMemory() const { return m_block.size(); }

    // The replay file: head's header and held values (its passes are not
    // looked at), the passes kept, the end. False with a reason when the
    // scratch file cannot be read back.
    bool Assemble(const ReplayData& head, std::vector<uint8_t>& file, std::string& error);

private:
    bool Flush();
    void Close();

    HANDLE m_spool = INVALID_HANDLE_VALUE;
    uint16_t m_formatVersion = kReplayFormatVersion;
    std::vector<uint8_t> m_block;
    uint64_t m_spooled = 0;
    size_t m_passes = 0;
    uint64_t m_lastHash = 0;
    bool m_outgrown = false;
    bool m_failed = false;
};
