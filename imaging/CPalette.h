/// @file
/// Colour table of the palette formats: count entries of red, green, blue.
#pragma once

#include "platform/SystemTypes.h"

#include <cstdint>

/// Colour table of the palette formats: count entries of red, green and blue. Owned by the image that holds it
/// (CImageData::SetPalette).
class CPalette {
public:
    CPalette(); ///< 256 black entries
    CPalette(const CPalette& other); ///< same count and entries
    CPalette& operator=(const CPalette& other);
    ~CPalette();

    /// Replaces the entries by count black ones. Always true for a count the
    /// memory can hold; a negative count or a failed allocation leaves none.
    bool Resize(int32_t count);
    void Clear();
    /// Becomes 256 black entries, then reads 768 bytes (red, green, blue per
    /// entry) from the handle's current position. A short read leaves the
    /// rest black and still counts as success.
    bool LoadAt(varnek::FileHandle file);

    bool SetColor(int32_t index, varnek::Byte red, varnek::Byte green, varnek::Byte blue);
    varnek::Byte GetRed(int32_t index) const;
    varnek::Byte GetGreen(int32_t index) const;
    varnek::Byte GetBlue(int32_t index) const;

    varnek::Byte* GetData() { return m_entries; }
    const varnek::Byte* GetData() const { return m_entries; }
    int32_t GetCount() const { return m_count; }

private:
    varnek::Byte* m_entries;
    int32_t m_count;
};
