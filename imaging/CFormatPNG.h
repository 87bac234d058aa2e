/// @file
/// PNG pictures, read through the system's decoder (libpng on Linux, the
/// Windows Imaging Component on Windows) into a colour buffer and, for
/// pictures with transparency, a separate alpha buffer. Cannot write.
#pragma once

#include "imaging/CFormat.h"

#include <cstddef>

/// The PNG handler: reads through the system's decoder into a colour and an alpha buffer; cannot write. One global
/// object, registered with the image loader.
class CFormatPNG : public CFormat {
public:
    CFormatPNG();

    bool CanLoad(const char* fileName) override;
    bool CanSave([[maybe_unused]] const CImageData* image) override { return false; }
    const char* GetName() override { return "PNG Image"; }
    const char* GetFilter() override { return "*.png"; }
    ImageFrameList* LoadFrames(const char* fileName) override;
    bool Save([[maybe_unused]] const char* fileName, [[maybe_unused]] const CImageData* image,
              [[maybe_unused]] const CImageData* alpha) override
    {
        return false;
    }

    /// The largest single block the decoder asked for during the last load
    /// (on Windows: the sample buffer). Its blocks follow the picture's rows
    /// and the chunks the reader uses, never the length another chunk
    /// declares.
    size_t GetLargestDecoderBlock() const { return m_largestDecoderBlock; }

private:
    size_t m_largestDecoderBlock = 0;
};
