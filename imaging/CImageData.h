/// @file
/// The in-memory pixel buffer: rows from the top down, a format id from
/// ImageFormat.h, an optional palette, and conversion between formats.
/// The virtual operations are the ones plug-in libraries call; their order is
/// part of the contract.
#pragma once

#include "platform/SystemTypes.h"

#include "imaging/CPalette.h"
#include "imaging/ImageFormat.h"

#include <cstdint>

/// The in-memory pixel buffer: rows from the top, a format from ImageFormat.h, an optional palette, conversion between
/// formats. It owns its pixels and palette unless it was attached to caller memory (Attach), which the caller keeps.
class CImageData {
public:
    /// Largest pixel block a buffer may hold; bigger requests fail.
    static constexpr int64_t kMaxDataSize = int64_t(256) << 20;

    CImageData();
    CImageData(const CImageData& other);
    CImageData& operator=(const CImageData&) = delete;

    virtual ~CImageData();
    /// Converts in place; see ConvertInto for the rules. A pitch of 0 means the
    /// natural row length, a width or height of 0 the buffer's own.
    virtual bool ConvertSelfTo(int32_t format, int32_t pitch = 0, bool useKey = false, uint32_t key = 0, int32_t x = 0,
                               int32_t y = 0, int32_t width = 0, int32_t height = 0);
    /// Describes caller memory; the buffer does not own it.
    virtual void Attach(int32_t width, int32_t height, int32_t pitch, int32_t format, varnek::Byte* data);
    /// Allocates a zeroed owned buffer. Fails (and keeps nothing) for negative
    /// sizes, a pitch shorter than a row, or more than kMaxDataSize bytes.
    virtual bool Create(int32_t width, int32_t height, int32_t format, int32_t pitch = 0);

    /// Writes the width x height rectangle at (x, y) into target from (0, 0),
    /// converted to the target's format, optionally turning the colour key
    /// transparent. The rectangle is clipped to the source and the target.
    bool ConvertInto(CImageData* target, bool useKey = false, uint32_t key = 0, int32_t x = 0, int32_t y = 0,
                     int32_t width = 0, int32_t height = 0) const;

    varnek::Byte* GetRow(int32_t y) const;
    varnek::Byte* GetPixelAddress(int32_t x, int32_t y) const;

    /// Takes ownership of palette, but only when the pixels are owned; a
    /// palette that is not taken is deleted, so the call never leaks.
    void SetPalette(CPalette* palette);
    CPalette* GetPalette() const { return m_palette; }

    varnek::Byte* GetData() const { return m_data; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetPitch() const { return m_pitch; }
    int32_t GetFormat() const { return m_format; }
    int32_t GetRowLength() const { return m_rowLength; }
    uint32_t GetColorKey() const { return m_colorKey; }
    bool OwnsData() const { return m_ownsData; }
    /// 15 for X1R5G5B5, otherwise the format's bits.
    int32_t GetBitsPerPixel() const;
    /// 0 for the packed formats.
    int32_t GetBytesPerPixel() const { return FormatBytesPerPixel(m_format); }
    /// pitch x height.
    uint32_t GetDataSize() const { return uint32_t(m_pitch) * uint32_t(m_height); }

private:
    void FreeData();

    varnek::Byte* m_data;
    int32_t m_width;
    int32_t m_height;
    int32_t m_pitch;
    int32_t m_rowLength;
    uint32_t m_colorKey;
    int32_t m_format;
    CPalette* m_palette;
    bool m_ownsData;
    bool m_spare;
};
