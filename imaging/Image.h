/// @file
/// A compact picture record (bits per pixel, 16-bit size, one pixel block)
/// as the animation file stores it.
#pragma once

#include "imaging/CImageData.h"
#include "platform/SystemTypes.h"

#include <cstdint>

/// A compact picture record (bits per pixel, size, one pixel block) as the animation file stores it. It owns its pixel
/// block.
class Image {
public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    /// Replaces the picture by a zeroed one; always true for sizes that fit
    /// in memory.
    bool Create(uint16_t width, uint16_t height, uint8_t bits, int32_t word, int32_t tag);
    /// Copies the pixel rows of a buffer of formats 1 to 8, 11, 12 or 13;
    /// anything else is logged and leaves the image empty.
    void FromImageData(const CImageData& image);
    /// Frees the pixels and clears every field but the tag.
    void Reset();
    /// Writes width, height, tag and the pixels at the handle's position.
    bool SaveAt(varnek::FileHandle file) const;

    /// 2 x width for 15 bits, otherwise bits x width / 8 rounded up.
    uint32_t GetRowLength() const;
    uint8_t GetBitsPerPixel() const { return m_bits; }
    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    int32_t GetTag() const { return m_tag; }
    const varnek::Byte* GetPixels() const { return m_pixels; }

private:
    uint8_t m_bits = 0;
    void* m_list = nullptr; ///< a global memory block; nothing sets it
    varnek::Byte* m_pixels = nullptr;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    int32_t m_word1 = 0;
    int32_t m_word2 = 0;
    int32_t m_tag = 0;
};
