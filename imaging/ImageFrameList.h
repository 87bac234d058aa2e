/// @file
/// What a format handler delivers: frames of layers, each layer a colour image
/// and an optional alpha image (one alpha byte per pixel). The list owns all.
#pragma once

#include "imaging/CImageData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// One layer of a frame: a colour image and an optional alpha image, owned by the frame list.
struct ImageLayer {
    CImageData* image = nullptr;
    CImageData* alpha = nullptr;
};

/// One frame of a picture: its layers and delay, owned by the frame list.
struct ImageFrame {
    ImageFrame() = default;
    ImageFrame(const ImageFrame&) = delete;
    ImageFrame& operator=(const ImageFrame&) = delete;
    ~ImageFrame();

    std::vector<ImageLayer*> layers;
    uint32_t delay = 0; ///< milliseconds
    int32_t reserved[3] = {};
};

/// What a format handler delivers: frames of layers, each a colour image and an optional alpha image. The list owns
/// everything in it; the caller of LoadFrames owns the list, and TakeImage hands a picture over.
class ImageFrameList {
public:
    ImageFrameList() = default;
    ImageFrameList(const ImageFrameList&) = delete;
    ImageFrameList& operator=(const ImageFrameList&) = delete;
    ~ImageFrameList();

    /// Appends a frame of delay 0 holding one layer; the list takes both.
    ImageFrame* AddFrame(CImageData* image, CImageData* alpha = nullptr);
    /// Null when frame or layer is out of range.
    CImageData* GetImage(int32_t frame, int32_t layer) const;
    CImageData* GetAlpha(int32_t frame, int32_t layer) const;
    /// As GetImage, but the caller takes the image and the list forgets it.
    CImageData* TakeImage(int32_t frame, int32_t layer);
    CImageData* TakeAlpha(int32_t frame, int32_t layer);
    ImageFrame* GetFrame(int32_t frame) const;
    int32_t GetFrameCount() const { return int32_t(m_frames.size()); }

private:
    ImageLayer* Layer(int32_t frame, int32_t layer) const;

    std::vector<ImageFrame*> m_frames;
    [[maybe_unused]] int32_t m_reserved = 0;
};
