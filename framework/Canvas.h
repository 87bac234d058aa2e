/// @file
/// Typed drawing calls over the renderer's fixed contract, and texture regions
/// made in one call. Header-only and optional: every call ends in the
/// renderer's own operation with the values the contract asks for.
#pragma once

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/Texture.h"
#include "framework/plugins/TextureRegion.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace varnek {

/// Opaque white, the colour that leaves a sprite's own colours as they are.
constexpr uint32_t kWhite = 0xFFFFFFFF;

/// The region of a whole texture, ready to draw; an empty region without a texture.
inline TextureRegion MakeRegion(Texture* texture)
{
    TextureRegion region;
    region.texture = texture;
    if (texture != nullptr) {
        region.width = texture->width;
        region.height = texture->height;
    }
    region.UpdateCoordinates();
    return region;
}

/// The rectangle x, y, width x height of a texture, ready to draw.
inline TextureRegion MakeRegion(Texture* texture, int x, int y, int width, int height)
{
    TextureRegion region;
    region.texture = texture;
    region.x = x;
    region.y = y;
    region.width = width;
    region.height = height;
    region.UpdateCoordinates();
    return region;
}

/// A view of a renderer for 2D drawing with typed calls: colours are ARGB words, positions and sizes pixels of the
/// drawing surface. It owns nothing and copies freely; without a renderer every call does nothing.
class Canvas {
public:
    /// A canvas on renderer (may be null).
    explicit Canvas(IRenderer* renderer) : m_renderer(renderer) {}

    /// The renderer drawn on, for the calls the canvas does not cover.
    IRenderer* Renderer() const { return m_renderer; }
    /// Width of the drawing surface in pixels, 0 without a renderer.
    int Width() const { return m_renderer != nullptr ? m_renderer->GetWidth() : 0; }
    /// Height of the drawing surface in pixels, 0 without a renderer.
    int Height() const { return m_renderer != nullptr ? m_renderer->GetHeight() : 0; }

    /// Sets the colour Clear fills the frame with.
    void SetBackground(uint32_t colour) const
    {
        if (m_renderer != nullptr)
            m_renderer->SetRenderState(kRenderStateBackground, colour, 0);
    }
    /// Clears the frame to the background colour and the depth buffer, as every frame starts.
    void Clear() const
    {
        if (m_renderer != nullptr)
            m_renderer->Clear(1, 1);
    }
    /// Fills a rectangle with colour; a colour whose alpha is below 0xFF is blended over the frame.
    void FillRect(int x, int y, int width, int height, uint32_t colour) const
    {
        if (m_renderer == nullptr)
            return;
        m_renderer->SetBlendMode((colour >> 24) == 0xFF ? kBlendOpaque : kBlendAlphaFill);
        m_renderer->FillRect(x, y, width, height, colour, 0, 0, 0, 0);
    }
    /// Draws text with its top-left corner at x, y; nothing without a font.
    void DrawText(IFont* font, int x, int y, std::string_view text, uint32_t colour = kWhite) const
    {
        if (m_renderer == nullptr || font == nullptr)
            return;
        const std::string line(text);
        m_renderer->SetBlendMode(kBlendAlpha);
        m_renderer->DrawText(font, x, y, &line, colour, 0);
    }
    /// Draws a region at its own size with its top-left corner at x, y; its colour key and alpha are transparent.
    void DrawSprite(int x, int y, const TextureRegion& region, uint32_t tint = kWhite) const
    {
        DrawSprite(x, y, region, region.width, region.height, tint);
    }
    /// Draws a region stretched to width x height with its top-left corner at x, y.
    void DrawSprite(int x, int y, const TextureRegion& region, int width, int height, uint32_t tint = kWhite) const
    {
        if (m_renderer == nullptr || region.texture == nullptr)
            return;
        m_renderer->SetBlendMode(kBlendAlphaSprite);
        m_renderer->DrawSprite(x, y, &region, tint, width, height, -1, 0);
    }

private:
    IRenderer* m_renderer;
};

} // namespace varnek
