/*
 * Holds one picture in a single pixel block, fills it from a CImageData and writes it to an open
 * file. Creating or filling starts with Reset, so the old block is freed before a new one is made.
 * The row length comes from one method that sizes the allocation, the copy and the saved data,
 * which keeps the three in step.
 */
#include "imaging/Image.h"

#include "framework/Log.h"
#include "platform/Win32File.h"
#include "platform/Win32Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Image::~Image()
{
    Reset();
}

uint32_t Image::GetRowLength() const
{
    // These pixels take whole 16-bit words: 10 of them need 20 bytes, while the general formula
    // would give 19.
    if (m_bits == 15)
        return 2u * m_width;
    return (uint32_t(m_bits) * m_width + 7) / 8;
}

bool Image::Create(uint16_t width, uint16_t height, uint8_t bits, int32_t word, int32_t tag)
{
    Reset();
    m_width = width;
    m_height = height;
    m_bits = bits;
    m_word2 = word;
    m_tag = tag;
    size_t size = size_t(GetRowLength()) * height;
    // A zero width, height or depth needs no block, so the call succeeds with m_pixels null.
    if (size) {
        m_pixels = static_cast<BYTE*>(calloc(size, 1));
        if (!m_pixels) {
            // Clears the sizes again, so that they do not describe pixels that were never
            // allocated.
            Reset();
            return false;
        }
    }
    return true;
}

void Image::FromImageData(const CImageData& image)
{
    Reset();
    const int format = image.GetFormat();
    const bool known = (format >= Index8 && format <= A8) || format == Index4 || format == Index1 || format == Index2;
    if (!known) {
        Log("Cannot create image from ImageData Format %d\n", format);
        return;
    }
    // The record keeps 16-bit sizes.
    if (image.GetWidth() > 0xFFFF || image.GetHeight() > 0xFFFF) {
        Log("Cannot create image from ImageData of %d x %d\n", image.GetWidth(), image.GetHeight());
        return;
    }
    // FormatBitsPerPixel reports 16 for X1R5G5B5; storing 15 keeps it apart from the true 16-bit
    // formats.
    uint8_t bits = format == X1R5G5B5 ? 15 : uint8_t(FormatBitsPerPixel(format));
    if (!Create(uint16_t(image.GetWidth()), uint16_t(image.GetHeight()), bits, 0, 0) || !image.GetData())
        return;
    // The shorter row limits the copy, so neither buffer is overrun; whatever remains of a longer
    // row here stays zero.
    const size_t rowLength = std::min<size_t>(GetRowLength(), size_t(image.GetRowLength()));
    for (uint16_t y = 0; y < m_height; ++y)
        memcpy(m_pixels + size_t(y) * GetRowLength(), image.GetRow(y), rowLength);
}

void Image::Reset()
{
    free(m_pixels);
    m_pixels = nullptr;
    if (m_list) {
        // GlobalFree returns null on success and the handle itself on failure.
        if (GlobalFree(m_list) != nullptr)
            Log("Fehler: Image.Reset Could'nt free the List.");
        m_list = nullptr;
    }
    m_bits = 0;
    m_width = m_height = 0;
    m_word1 = m_word2 = 0;
}

bool Image::SaveAt(HANDLE file) const
{
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        Log("Fehler: Image.SaveAt Could'nt save Image.");
        return false;
    }
    // Width at offset 0, height at 2, tag at 4. The bits per pixel are not written.
    BYTE header[8];
    memcpy(header, &m_width, 2);
    memcpy(header + 2, &m_height, 2);
    memcpy(header + 4, &m_tag, 4);
    DWORD written = 0;
    WriteFile(file, header, 8, &written, nullptr);
    size_t size = size_t(GetRowLength()) * m_height;
    if (size && m_pixels)
        WriteFile(file, m_pixels, DWORD(size), &written, nullptr);
    return true;
}
