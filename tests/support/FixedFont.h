// A fixed-width font for tests: every character is the same width, so text
// measurements are simple products that tests can state exactly.
#pragma once

#include <string>

#include "framework/plugins/IFont.h"

class FixedFont : public IFont {
public:
    explicit FixedFont(int charWidth = 8, int height = 16, int spacing = 0)
        : charWidth(charWidth), height(height), spacing(spacing)
    {}
    virtual ~FixedFont() = default;

    int TextWidth(const std::string& text) override { return static_cast<int>(text.size()) * (charWidth + spacing); }
    int TextHeight(const std::string&) override { return height; }
    int CharSpacing() override { return spacing; }

    int charWidth;
    int height;
    int spacing;
};
