/*
 * Collects encoded passes in a memory block, moves full blocks to a scratch file and builds the
 * finished replay from both. Start comes first and resets every counter and flag; each Add then
 * appends one pass and calls Flush once the block has reached kBlockBytes. Assemble flushes the
 * rest and reads the scratch file back in between the encoded head and the end. With no scratch
 * file open, Flush leaves the block alone and Assemble copies the passes straight from it.
 */
#include "game/replay/ReplayRecorder.h"

#include "platform/Win32File.h"
#include "platform/Win32Process.h"

ReplayRecorder::~ReplayRecorder()
{
    Close();
}

void ReplayRecorder::Close()
{
    if (m_spool != INVALID_HANDLE_VALUE)
        CloseHandle(m_spool);
    m_spool = INVALID_HANDLE_VALUE;
}

void ReplayRecorder::Start(const std::string& folder, uint16_t formatVersion)
{
    Close();
    m_formatVersion = formatVersion;
    m_block.clear();
    m_spooled = 0;
    m_passes = 0;
    m_lastHash = 0;
    m_outgrown = false;
    m_failed = false;
    if (folder.empty())
        return;
    // Named after the process, and nameless from the moment it is open.
    const std::string path = folder + "/.recording-" + std::to_string(GetCurrentProcessId()) + ".passes";
    m_spool = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

bool ReplayRecorder::Flush()
{
    if (m_spool == INVALID_HANDLE_VALUE || m_block.empty())
        return true;
    DWORD written = 0;
    if (!WriteFile(m_spool, m_block.data(), static_cast<DWORD>(m_block.size()), &written, nullptr) ||
        written != m_block.size()) {
        // The flag stays set until the next Start, even if a later write succeeds: a partial write
        // may have left bytes in the file, and Assemble must not build a replay from them.
        m_failed = true;
        return false;
    }
    m_spooled += m_block.size();
    m_block.clear();
    return true;
}

bool ReplayRecorder::Add(const ReplayPass& pass)
{
    if (m_outgrown)
        return false;
    // The size before the append lets a pass that goes over the limit be cut off again, so that
    // the recording always ends on a whole pass.
    const size_t before = m_block.size();
    AppendReplayPass(m_block, pass, m_formatVersion);
    if (m_spooled + m_block.size() > kReplayMaxFileBytes) {
        m_block.resize(before);
        m_outgrown = true;
        return false;
    }
    ++m_passes;
    m_lastHash = pass.hash;
    if (m_block.size() >= kBlockBytes)
        Flush();
    return true;
}

bool ReplayRecorder::Assemble(const ReplayData& head, std::vector<uint8_t>& file, std::string& error)
{
    if (!Flush() || m_failed) {
        error = "the recorded passes could not be kept on the disk";
        return false;
    }
    file = EncodeReplayHead(head, static_cast<uint32_t>(m_passes));
    const size_t at = file.size();
    if (m_spool != INVALID_HANDLE_VALUE) {
        file.resize(at + static_cast<size_t>(m_spooled));
        DWORD got = 0;
        // Reads and writes share one file position. SetFilePointer returns the new position, so 0
        // is success here.
        if (SetFilePointer(m_spool, 0, nullptr, FILE_BEGIN) != 0 ||
            (m_spooled > 0 && (!ReadFile(m_spool, file.data() + at, static_cast<DWORD>(m_spooled), &got, nullptr) ||
                               got != m_spooled))) {
            error = "the recorded passes could not be read back";
            file.clear();
            return false;
        }
        // Later passes follow the ones read back.
        SetFilePointer(m_spool, 0, nullptr, FILE_END);
    } else {
        file.insert(file.end(), m_block.begin(), m_block.end());
    }
    EndReplay(file, m_formatVersion);
    return true;
}
