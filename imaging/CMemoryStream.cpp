/*
 * Serves reads from a block of bytes in memory, so the typed and text readers of CStream work on
 * it. Read and Seek share m_position, and a null block counts as empty.
 */
#include "imaging/CMemoryStream.h"

#include <cstring>

CMemoryStream::CMemoryStream(const void* data, size_t size)
    : m_data(static_cast<const unsigned char*>(data)), m_size(data != nullptr ? size : 0)
{
    m_open = true;
    m_mode = 1;
}

uint32_t CMemoryStream::Read(void* buffer, uint32_t count)
{
    // After a seek past the end the plain unsigned difference would wrap to a huge count.
    size_t left = m_position < m_size ? m_size - m_position : 0;
    size_t got = count < left ? count : left;
    if (got > 0)
        memcpy(buffer, m_data + m_position, got);
    m_position += got;
    // Reading exactly the last bytes leaves this false; only a read that falls short sets it.
    m_eof = got < count;
    return static_cast<uint32_t>(got);
}

int32_t CMemoryStream::Seek(int64_t offset, int32_t origin)
{
    int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = static_cast<int64_t>(m_position);
        break;
    case 2:
        base = static_cast<int64_t>(m_size);
        break;
    default:
        return -1;
    }
    int64_t target = base + offset;
    if (target < 0)
        return -1;
    // Past the end is allowed, as for files; reads there deliver nothing.
    m_position = static_cast<size_t>(target);
    return static_cast<int32_t>(target);
}
