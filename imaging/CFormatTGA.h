/// @file
/// TGA pictures: uncompressed and run-length encoded, 8, 15/16, 24 and 32
/// bits, either row order; writes uncompressed files without a footer.
#pragma once

#include "imaging/CFormat.h"

/// The TGA handler: reads uncompressed and run-length encoded pictures, writes uncompressed ones (the screenshots). One
/// global object, registered with the image loader.
class CFormatTGA : public CFormat {
public:
    CFormatTGA();

    bool CanLoad(const char* fileName) override;
    bool CanSave(const CImageData* image) override;
    const char* GetName() override { return "TGA Image"; }
    const char* GetFilter() override { return "*.tga"; }
    ImageFrameList* LoadFrames(const char* fileName) override;
    bool Save(const char* fileName, const CImageData* image, const CImageData* alpha) override;
};
