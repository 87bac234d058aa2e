/// @file
/// Windows bitmaps with a 40-byte information header: 1, 4, 8, 16, 24 and 32
/// bits, RLE8, RLE4 and 5-6-5 bit fields; writes uncompressed bitmaps.
#pragma once

#include "imaging/CFormat.h"

/// The BMP handler: reads 1 to 32-bit bitmaps, RLE and bit fields, writes uncompressed ones. One global object,
/// registered with the image loader.
class CFormatBMP : public CFormat {
public:
    CFormatBMP();

    bool CanLoad(const char* fileName) override;
    bool CanSave(const CImageData* image) override;
    const char* GetName() override { return "BMP Image"; }
    const char* GetFilter() override { return "*.bmp"; }
    ImageFrameList* LoadFrames(const char* fileName) override;
    bool Save(const char* fileName, const CImageData* image, const CImageData* alpha) override;

    /// An uncompressed picture declaring more than kLargePixelData bytes of
    /// pixels is refused when its file is smaller than a kLeastShareHeld-th
    /// of them: a few bytes would otherwise claim a buffer of hundreds of
    /// megabytes. Smaller pictures cut short still load, the rest zero.
    static constexpr int64_t kLargePixelData = int64_t(16) << 20;
    static constexpr int64_t kLeastShareHeld = 16;
};
