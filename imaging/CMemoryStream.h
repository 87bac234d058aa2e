/// @file
/// Read-only stream over bytes in memory; for data that is already loaded.
/// The bytes are not copied and must outlive the stream.
#pragma once

#include "imaging/CStream.h"

#include <cstddef>

/// Read-only stream over bytes already in memory. The bytes are not copied: the caller owns them and they must outlive
/// the stream.
class CMemoryStream : public CStream {
public:
    CMemoryStream(const void* data, size_t size);

    bool IsOpen() override { return true; }
    uint64_t GetSize() override { return m_size; }
    uint32_t Read(void* buffer, uint32_t count) override;
    int32_t Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return static_cast<int64_t>(m_position); }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_position = 0;
};
