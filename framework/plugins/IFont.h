/// @file
/// A font made by the renderer (LoadFont, LoadFontImage, CreateDefaultFont).
/// The font object is its own handle: the program passes it back to the
/// renderer's text calls and measures text with it. The three operations keep
/// their slot order 0, 1, 2; there is no destructor slot, the renderer owns its
/// fonts and frees them itself.
#pragma once

#include <string>

/// A font made by the renderer; the object is its own handle, passed back to the renderer's text calls. The renderer
/// owns its fonts and frees them at Shutdown; the program never deletes one.
class IFont {
public:
    /// Width in pixels of text drawn in this font, including the spacing
    /// after each character.
    virtual int TextWidth(const std::string& text) = 0;
    /// Height in pixels of the line text occupies (the font's cell height;
    /// an empty text still reports the cell height).
    virtual int TextHeight(const std::string& text) = 0;
    /// Pixels added after each character.
    virtual int CharSpacing() = 0;

protected:
    ~IFont() = default;
};
