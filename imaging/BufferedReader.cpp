/*
 * Serves small reads from a 32768-byte buffer and refills it from the stream only once it is used
 * up.
 */
#include "imaging/BufferedReader.h"

#include "platform/Win32Types.h"

#include <algorithm>
#include <cstring>

// A short read marks the end of the stream, yet the bytes it brought are still handed out; only
// the next call fails.
bool BufferedReader::Fill()
{
    if (m_end)
        return false;
    m_pos = 0;
    m_length = m_stream.Read(m_buffer, kSize);
    if (m_length < kSize)
        m_end = true;
    return m_length > 0;
}

uint32_t BufferedReader::Read(void* out, uint32_t count)
{
    BYTE* dst = static_cast<BYTE*>(out);
    uint32_t done = 0;
    while (done < count) {
        if (m_pos == m_length) {
            // Large blocks go straight from the stream into place.
            if (count - done >= kSize && !m_end) {
                uint32_t want = count - done;
                uint32_t got = m_stream.Read(dst + done, want);
                done += got;
                if (got < want)
                    m_end = true;
                break;
            }
            if (!Fill())
                break;
        }
        uint32_t n = std::min(count - done, m_length - m_pos);
        memcpy(dst + done, m_buffer + m_pos, n);
        m_pos += n;
        done += n;
    }
    return done;
}

void BufferedReader::Skip(uint32_t count)
{
    uint32_t inBuffer = std::min(count, m_length - m_pos);
    m_pos += inBuffer;
    count -= inBuffer;
    // The stream already stands behind the buffered bytes, so only the rest is sought: skipping
    // 100 with 30 buffered seeks 70.
    if (count > 0 && !m_end)
        m_stream.Seek(int64_t(count), 1);
}
