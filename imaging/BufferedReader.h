/// @file
/// Buffered sequential reading from a stream, for the picture readers that
/// take their input a few bytes at a time.
#pragma once

#include "platform/SystemTypes.h"

#include "imaging/CStream.h"

#include <cstdint>

/// Buffered sequential reading from a stream, for picture readers that take their input a few bytes at a time. It does
/// not own the stream.
class BufferedReader {
public:
    explicit BufferedReader(CStream& stream) : m_stream(stream) {}
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    /// Copies up to count bytes to out; returns how many arrived.
    uint32_t Read(void* out, uint32_t count);
    /// The next byte, or -1 at the end of the stream.
    int Byte()
    {
        if (m_pos == m_length && !Fill())
            return -1;
        return m_buffer[m_pos++];
    }
    /// Moves count bytes on without reading them.
    void Skip(uint32_t count);
    bool AtEnd() { return m_pos == m_length && !Fill(); }

private:
    bool Fill();

    static constexpr uint32_t kSize = 32768;
    CStream& m_stream;
    uint32_t m_pos = 0;
    uint32_t m_length = 0;
    bool m_end = false;
    varnek::Byte m_buffer[kSize];
};
