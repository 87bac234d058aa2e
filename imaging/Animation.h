/// @file
/// An ordered list of images, each with a 32-bit value, saved as one file.
#pragma once

#include "imaging/Image.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// An ordered list of images, each with a 32-bit value, saved as one file. The animation owns the images added to it.
class Animation {
public:
    explicit Animation(int32_t headerValue = 0) : m_headerValue(headerValue) {}
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;
    ~Animation() { Clear(); }

    /// Appends image (the animation owns it from now on); false for null.
    bool Add(Image* image, uint32_t value);
    void Clear();
    /// Writes the header and every entry; false when the file cannot be
    /// created or an image could not be written.
    bool Save(const char* path);

    size_t GetCount() const { return m_entries.size(); }

private:
    int32_t m_word = 0;
    std::vector<std::pair<Image*, uint32_t>> m_entries;
    int32_t m_headerValue;
};
