// Shared body of the picture reader fuzz targets: the readers take file
// names, so every input is written to a scratch file first, removed again
// when the input is done.
#pragma once

#include "imaging/CImageLoader.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

// A scratch file of this process in the temporary folder, one per
// extension; the name is the same for every input.
inline std::string FuzzScratchFile(const char* extension)
{
    static const std::string prefix = [] {
        std::random_device random;
        return (std::filesystem::temp_directory_path() /
                ("varnek-fuzz-" + std::to_string(random()) + "-" + std::to_string(random())))
            .string();
    }();
    return prefix + extension;
}

// Removes its scratch file when the input is done, so that no run leaves one
// behind.
class FuzzScratch {
public:
    explicit FuzzScratch(const char* extension) : m_path(FuzzScratchFile(extension)) {}
    ~FuzzScratch() { std::remove(m_path.c_str()); }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline bool FuzzWrite(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

// Loads the input through the handler, then runs what a caller does with a
// picture: conversion to the renderer's format and a save.
inline int FuzzPicture(const char* handlerName, const char* extension, const uint8_t* data, size_t size)
{
    const FuzzScratch scratch(extension);
    const std::string& path = scratch.Path();
    if (!FuzzWrite(path, data, size))
        return 0;
    CFormat* handler = GetImageLoader()->GetFormat(handlerName);
    handler->CanLoad(path.c_str());
    std::unique_ptr<ImageFrameList> frames(handler->LoadFrames(path.c_str()));
    if (!frames)
        return 0;
    CImageData* image = frames->GetImage(0, 0);
    if (!image)
        return 0;
    // Large pictures only cost time here: the readers have met them already.
    if (image->GetWidth() * int64_t(image->GetHeight()) > (1 << 16))
        return 0;
    CImageData copy(*image);
    if (copy.ConvertSelfTo(A8R8G8B8, 0, true, 0x00FF00FF)) {
        // The texture path: a keyed A8R8G8B8 buffer of the same size.
        if (copy.GetWidth() != image->GetWidth() || copy.GetHeight() != image->GetHeight())
            __builtin_trap();
    }
    if (image->GetWidth() * int64_t(image->GetHeight()) <= 4096) {
        CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
        const FuzzScratch out(".out.tga");
        if (tga->CanSave(image))
            tga->Save(out.Path().c_str(), image, frames->GetAlpha(0, 0));
    }
    return 0;
}
