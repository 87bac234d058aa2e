/// @file
/// A picture file format handler. Handlers live in the program and are reached
/// by the plug-ins through the "ImageLoader" service, so every operation is
/// virtual and the slot order is part of the contract.
#pragma once

#include "imaging/CImageData.h"
#include "imaging/ImageFrameList.h"

#include <cstdint>

/// A picture file format handler: recognises, reads and writes one format. A handler registers itself with the image
/// loader when it is constructed (usually one global object) and stays owned by whoever made it; the frames it loads
/// belong to the caller.
class CFormat {
public:
    CFormat() = default;
    CFormat(const CFormat&) = delete;
    CFormat& operator=(const CFormat&) = delete;

    virtual bool CanLoad(const char* fileName) = 0;
    virtual bool QueryFlag([[maybe_unused]] int32_t value) { return false; }
    virtual bool CanSave(const CImageData* image) = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetFilter() = 0;
    /// The first frame's first colour image; the caller owns it.
    virtual CImageData* Load(const char* fileName);
    virtual ImageFrameList* LoadFrames(const char* fileName) = 0;
    virtual bool SaveFrames([[maybe_unused]] const char* fileName, [[maybe_unused]] ImageFrameList* frames)
    {
        return false;
    }
    /// alpha, when given, is one byte per pixel of image.
    virtual bool Save(const char* fileName, const CImageData* image, const CImageData* alpha) = 0;
    virtual ~CFormat() = default;

protected:
    /// Registers this handler with the image loader under its display name.
    void Register();
    /// Whether name is longer than 2 characters and ends in extension (three
    /// upper-case letters), compared without regard to case.
    static bool HasExtension(const char* name, const char* extension);
};
