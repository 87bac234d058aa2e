// Frames compared with reference pictures under tests/data. A missing
// reference is written from the frame (look at it, then commit it) and the
// comparison fails saying so; with VARNEK_UPDATE_REFERENCES=1 in the
// environment every compared reference is rewritten that way, after a
// deliberate change of the renderer or the game's data. The renderer is
// deterministic: the match is exact.
#pragma once

#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// The path of a file below tests/data.
inline std::string TestDataPath(const std::string& relative)
{
    const char* root = std::getenv("VARNEK_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + relative;
}

// name: the reference below tests/data without its extension, e.g.
// "drivers/sprites"; the picture is a TGA file.
inline ::testing::AssertionResult MatchesReference(const uint32_t* argb, int width, int height, const std::string& name)
{
    CFormat* tga = GetImageLoader()->GetFormat("TGA Image");
    if (!tga)
        return ::testing::AssertionFailure() << "no TGA handler";
    const std::string path = TestDataPath(name + ".tga");
    const char* update = std::getenv("VARNEK_UPDATE_REFERENCES");
    if (!std::filesystem::exists(path) || (update && std::string(update) == "1")) {
        CImageData frame;
        frame.Create(width, height, A8R8G8B8);
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.GetRow(y), argb + y * width, width * 4u);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        bool written = tga->Save(path.c_str(), &frame, nullptr);
        return ::testing::AssertionFailure()
               << "no reference " << path << (written ? "; written it now, look at it" : "; could not write it");
    }
    std::unique_ptr<CImageData> ref(tga->Load(path.c_str()));
    if (!ref || !ref->ConvertSelfTo(A8R8G8B8))
        return ::testing::AssertionFailure() << "cannot read " << path;
    if (ref->GetWidth() != width || ref->GetHeight() != height)
        return ::testing::AssertionFailure() << path << " is " << ref->GetWidth() << " x " << ref->GetHeight();
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(ref->GetRow(y));
        for (int x = 0; x < width; ++x)
            if ((row[x] ^ argb[y * width + x]) & 0x00FFFFFFu) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    }
    if (differing)
        return ::testing::AssertionFailure()
               << name << ": " << differing << " pixels differ, first at " << firstX << ", " << firstY;
    return ::testing::AssertionSuccess();
}
