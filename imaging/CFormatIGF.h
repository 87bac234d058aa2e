/// @file
/// IGF, the system's own raw picture format: a 14-byte header, the pixel rows
/// exactly as they lie in memory, optionally a palette. Several frames are
/// written in the animation layout, which this handler does not read back.
#pragma once

#include "imaging/CFormat.h"

/// The IGF handler, the system's own raw picture format. One global object, registered with the image loader.
class CFormatIGF : public CFormat {
public:
    CFormatIGF();

    bool CanLoad(const char* fileName) override;
    bool QueryFlag(int32_t value) override { return value != 0; }
    bool CanSave(const CImageData* image) override;
    const char* GetName() override { return "IGF Image"; }
    const char* GetFilter() override { return "*.igf"; }
    ImageFrameList* LoadFrames(const char* fileName) override;
    bool SaveFrames(const char* fileName, ImageFrameList* frames) override;
    bool Save(const char* fileName, const CImageData* image, const CImageData* alpha) override;
};
