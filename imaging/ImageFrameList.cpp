/*
 * Keeps frames, layers and pictures in a tree of owning pointers: the list deletes its frames, and
 * a frame deletes its layers with both pictures. Lookups by index go through range checks that
 * give null. Taking a picture clears the layer's pointer, so the destructor does not free what the
 * caller now owns.
 */
#include "imaging/ImageFrameList.h"

ImageFrame::~ImageFrame()
{
    // A missing alpha or a picture already taken is null, and deleting null does nothing.
    for (ImageLayer* layer : layers) {
        delete layer->image;
        delete layer->alpha;
        delete layer;
    }
}

ImageFrameList::~ImageFrameList()
{
    for (ImageFrame* frame : m_frames)
        delete frame;
}

ImageFrame* ImageFrameList::AddFrame(CImageData* image, CImageData* alpha)
{
    ImageFrame* frame = new ImageFrame();
    ImageLayer* layer = new ImageLayer();
    layer->image = image;
    layer->alpha = alpha;
    frame->layers.push_back(layer);
    m_frames.push_back(frame);
    // The frame stays the list's; through the pointer the caller can set the delay or add layers.
    return frame;
}

ImageFrame* ImageFrameList::GetFrame(int32_t frame) const
{
    if (frame < 0 || frame >= int32_t(m_frames.size()))
        return nullptr;
    return m_frames[size_t(frame)];
}

ImageLayer* ImageFrameList::Layer(int32_t frame, int32_t layer) const
{
    ImageFrame* f = GetFrame(frame);
    if (!f || layer < 0 || layer >= int32_t(f->layers.size()))
        return nullptr;
    return f->layers[size_t(layer)];
}

CImageData* ImageFrameList::GetImage(int32_t frame, int32_t layer) const
{
    ImageLayer* l = Layer(frame, layer);
    return l ? l->image : nullptr;
}

CImageData* ImageFrameList::GetAlpha(int32_t frame, int32_t layer) const
{
    ImageLayer* l = Layer(frame, layer);
    return l ? l->alpha : nullptr;
}

CImageData* ImageFrameList::TakeImage(int32_t frame, int32_t layer)
{
    ImageLayer* l = Layer(frame, layer);
    if (!l)
        return nullptr;
    CImageData* image = l->image;
    // The emptied layer stays in place, so the indices of the others do not shift.
    l->image = nullptr;
    return image;
}

CImageData* ImageFrameList::TakeAlpha(int32_t frame, int32_t layer)
{
    ImageLayer* l = Layer(frame, layer);
    if (!l)
        return nullptr;
    CImageData* alpha = l->alpha;
    l->alpha = nullptr;
    return alpha;
}
