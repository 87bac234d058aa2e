// Helpers shared by the picture tests: little-endian byte building and
// loading a file through a handler.
#pragma once

#include "imaging/CFormat.h"
#include "platform/Win32Types.h"
#include "support/ScratchDir.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Put8(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v));
}
inline void Put16(Bytes& b, unsigned v)
{
    Put8(b, v & 0xFF);
    Put8(b, (v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutAll(Bytes& b, std::initializer_list<unsigned> values)
{
    for (unsigned v : values)
        Put8(b, v);
}

// The bytes of one row of the picture.
inline Bytes RowBytes(const CImageData& image, int y)
{
    const BYTE* row = image.GetRow(y);
    return Bytes(row, row + image.GetRowLength());
}

inline std::unique_ptr<CImageData> LoadImage(CFormat& format, const std::string& path)
{
    return std::unique_ptr<CImageData>(format.Load(path.c_str()));
}
