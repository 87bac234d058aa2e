// What both renderer plug-ins keep alike: the transforms and their product,
// the render states and the blend mode, the light and the ambient colour,
// the fonts and the layout of their glyphs, reading pictures into textures,
// the clip rectangle's clamping and the light terms of a mesh. A renderer
// derives from it and does only its device's work: making textures, drawing
// quads, glyph cells, meshes, sprites and rectangles, and showing the frame.
#pragma once

#include "drivers/rendercore/BitmapFont.h"
#include "drivers/rendercore/HandleTable.h"
#include "drivers/rendercore/Picture.h"
#include "drivers/rendercore/RasterBlend.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/RenderStates.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What the render states and the blend mode say about a triangle drawn now.
struct TriangleSettings {
    RasterBlend blend = RasterBlend::kOpaque;
    bool depth = true; // tested and written
    bool bilinearMagnify = false;
    bool bilinearMinify = false;
    int cull = 0; // kCullNone, kCullClockwise or kCullCounterClockwise
    uint8_t alphaReference = 0;
};

// The light terms of a mesh drawn now, in world space: colour = corner colour
// x (ambient + diffuse x N.L) + highlight x (N.H)^16, each channel 0..1.
struct MeshLighting {
    bool lit = false;      // the mesh has normals, lighting is on and there is light
    bool specular = false; // lit, with a light and specular corners
    float ambient[3] = {};
    float diffuse[3] = {};
    float highlight[3] = {};
    float toLight[3] = {0, 0, -1};
    float half[3] = {0, 0, 1}; // between the light and the eye's viewing axis
};

// Where a sprite lands on the surface and the texels it shows (the region's
// rectangle, mirrored as its flags say).
struct SpriteRect {
    int x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // texels
};

// One glyph cell (or one texel row of it) to draw: the pixels it covers on
// the surface, the texels of the font picture it shows, and its tint.
struct GlyphCell {
    int x = 0, y = 0, width = 0, height = 0;
    int u = 0, v = 0; // the cell's top-left texel
    uint32_t colour = 0;
};

class RendererBase : public IRenderer {
public:
    void ToggleFullscreen() override;
    void SetRenderState(int state, uint32_t value, int extra) override;
    void SetTransform(int kind, const float* matrix) override;
    const float* GetTransform(float* out, int kind) override;
    int GetWidth() override;
    int GetHeight() override;
    Texture* LoadTexture(const char* path, int flags, uint32_t colourKey) override;
    void SetTexture(Texture* texture, int stage) override;
    void SetLight(int index, const Light* light) override;
    void SetAmbient(const int32_t* ambient) override;
    IFont* LoadFont(const char* path, int parameter, uint32_t colour) override;
    IFont* LoadFontImage(const char* path, uint32_t colourKey) override;
    IFont* CreateDefaultFont() override;
    void DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t topColour, uint32_t bottomColour,
                    uint32_t outlineColour, int reserved1, int reserved2, int reserved3, int reserved4) override;
    void DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int flags) override;
    void FillRectEx(int x, int y, int w, int h, int extra1, int extra2, int extra3, int extra4, int extra5, int extra6,
                    int extra7, int extra8, uint32_t colour, int extra9, int extra10, int extra11,
                    int extra12) override;
    void DrawColorQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t colour,
                       int reserved1, int reserved2, int reserved3) override;
    void DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3, const TextureRegion* region,
                  uint32_t colour, int reserved1, int reserved2, int reserved3, int reserved4) override;
    void SetBlendMode(int mode) override;

    // Builds a texture from a picture (and an optional one-byte-per-pixel
    // alpha picture), as LoadTexture does after reading the file.
    Texture* CreateTextureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey);

    // A colour channel (shift 0 blue, 8 green, 16 red, 24 alpha) as 0..1.
    static float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; }

protected:
    // `name` starts the renderer's diagnostic lines ("GfxDriver").
    explicit RendererBase(const char* name);
    virtual ~RendererBase();

    // ---- the device's work ----
    // Whether the device can take work now (started, its context current).
    virtual bool DeviceReady() = 0;
    // Makes a texture of the picture; null when the device cannot.
    virtual Texture* MakeTexture(Picture picture) = 0;
    // The renderer's own texture `texture` points at, or null.
    virtual Texture* FindTexture(const Texture* texture) const = 0;
    // A font was added as Fonts().At(index + 1): the device makes what it
    // draws the glyphs from. False drops the font again.
    virtual bool AddFontPicture(const BitmapFont& font) = 0;
    // Forgets what AddFontPicture made for every font (the fonts go next).
    virtual void DropFontPictures() = 0;
    // Draws one glyph cell of font number `font` (0 for the first added).
    virtual void DrawGlyphCell(size_t font, const GlyphCell& cell, RasterBlend blend) = 0;
    // Draws the quad p0 p1 p2 p3 (two triangles, p0 p1 p2 and p1 p3 p2) in
    // world space with the corners' texture coordinates; texture is one of
    // the renderer's own or null.
    virtual void DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, Texture* texture,
                                 uint32_t regionFlags) = 0;

    // ---- shared state ----
    // Back to the state of a fresh start: identity transforms, default
    // render states, opaque blending, no light, no texture.
    void ResetState();
    // Drops the fonts and the current texture (at Shutdown).
    void ReleaseShared();
    // Gives the window back its size from before full screen (at Shutdown).
    void LeaveFullscreen();
    // The sprite DrawSprite(x, y, region, colour, w, h) draws: w and h of -1
    // take the region's size.
    static SpriteRect SpriteOf(int x, int y, const TextureRegion& region, int w, int h);
    const float* WorldViewProjection();
    const float* World() const { return m_world; }
    TriangleSettings TriangleState(uint32_t regionFlags) const;
    // Sprites and text always blend: additively in the additive modes (unless
    // the region asks for alpha blending), alpha-blended otherwise.
    RasterBlend SpriteBlend(uint32_t regionFlags) const;
    MeshLighting MeshLight(uint32_t vertexFormat) const;
    // rect (x, y, w, h) clamped to the surface; the whole surface for null.
    void ClampClipRect(const int* rect, int out[4]) const;
    const HandleTable<BitmapFont>& Fonts() const { return m_fonts; }

    // Calls corner(vertex, face, k, colour) for the three corners of every
    // face whose corners all name vertices of the mesh; the colour is the
    // face's for meshes with corner colours, white otherwise. Faces naming
    // missing vertices are left out with one warning line.
    template <class Corner>
    void ForEachMeshCorner(const MeshData& mesh, uint32_t vertexFormat, Corner&& corner) const;

    const char* m_name;
    bool m_initialised = false;
    HWND m_window = nullptr;
    IEnvironment* m_environment = nullptr;
    bool m_fullscreen = false;
    int m_width = 0, m_height = 0; // the drawing surface
    uint32_t m_states[kRenderStateCount] = {};
    int m_blendMode = kBlendOpaque;
    Texture* m_currentTexture = nullptr;

private:
    IFont* KeepFont(std::unique_ptr<BitmapFont> font);
    void DrawGlyphs(size_t font, int x, int y, const std::string& text, uint32_t top, uint32_t bottom);
    size_t FontIndex(const IFont* font) const;
    void WarnSkippedFaces(size_t skipped) const;

    float m_world[16], m_view[16], m_projection[16], m_worldViewProjection[16];
    bool m_transformDirty = true;
    Light m_light{};
    bool m_hasLight = false;
    uint32_t m_ambient = 0;
    HandleTable<BitmapFont> m_fonts;
};

template <class Corner>
void RendererBase::ForEachMeshCorner(const MeshData& mesh, uint32_t vertexFormat, Corner&& corner) const
{
    size_t skipped = 0;
    for (const MeshFace& face : mesh.faces) {
        bool valid = true;
        for (int k = 0; k < 3; ++k)
            valid &= face.index[k] < mesh.vertices.size();
        if (!valid) {
            ++skipped;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            corner(mesh.vertices[face.index[k]], face, k, (vertexFormat & kVertexColor) ? face.color[k] : 0xFFFFFFFFu);
    }
    if (skipped)
        WarnSkippedFaces(skipped);
}
