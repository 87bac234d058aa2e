// The renderer plug-in: IRenderer on the software rasteriser. The meaning of
// every render state, blend mode, flag and font argument is in
// framework/plugins/RenderStates.h.
#pragma once

#include "drivers/gfxdrv/GfxFont.h"
#include "drivers/gfxdrv/Rasterizer.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/Texture.h"

#include <memory>
#include <string>
#include <vector>

class CImageData;

// A texture as handed to the program: the record it reads plus the pixels.
struct GfxTexture : Texture {
    static constexpr uint32_t kTag = 0x54584647; // "GFXT"
    RasterTexture raster;
};

class GfxDriver : public IRenderer {
public:
    GfxDriver();
    virtual ~GfxDriver();

    bool Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment) override;
    void Shutdown() override;
    void ResetDevice() override;
    void SetTransform(int kind, const float* matrix) override;
    bool BeginFrame() override;
    void EndFrame() override;
    void Present(int reserved1, int reserved2) override;
    void ToggleFullscreen() override;
    void SetRenderState(int state, uint32_t value, int extra) override;
    void SetClipRect(const int* rect) override;
    void GetClipRect(int* out) override;
    const float* GetTransform(float* out, int kind) override;
    int GetWidth() override;
    int GetHeight() override;
    void Clear(int colour, int depth) override;
    Texture* LoadTexture(const char* path, int flags, uint32_t colourKey) override;
    void SetTexture(Texture* texture, int stage) override;
    void SetLight(int index, const Light* light) override;
    void SetAmbient(const int32_t* ambient) override;
    int CreateMesh(const MeshData* mesh, uint32_t vertexFormat) override;
    void DrawMesh(int handle, int reserved1, int reserved2) override;
    IFont* LoadFont(const char* path, int parameter, uint32_t colour) override;
    IFont* LoadFontImage(const char* path, uint32_t colourKey) override;
    IFont* CreateDefaultFont() override;
    void DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t topColour, uint32_t bottomColour,
                    uint32_t outlineColour, int reserved1, int reserved2, int reserved3, int reserved4) override;
    void DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int flags) override;
    void FillRect(int x, int y, int w, int h, uint32_t colour, int reserved1, int reserved2, int reserved3,
                  int reserved4) override;
    void FillRectEx(int x, int y, int w, int h, int extra1, int extra2, int extra3, int extra4, int extra5, int extra6,
                    int extra7, int extra8, uint32_t colour, int extra9, int extra10, int extra11,
                    int extra12) override;
    void DrawColorQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t colour,
                       int reserved1, int reserved2, int reserved3) override;
    void DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3, const TextureRegion* region,
                  uint32_t colour, int reserved1, int reserved2, int reserved3, int reserved4) override;
    void DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int reserved1,
                    int reserved2) override;
    void SetBlendMode(int mode) override;
    void SaveScreenshot(const char* path) override;

    // For tests and the benchmark: the back buffer being drawn (complete
    // after EndFrame).
    const Rasterizer& BackBuffer() const { return m_raster; }
    // Threads drawing each frame (1..Rasterizer::kMaxThreads): the console
    // variable kThreadsVariable chooses, read at each BeginFrame; one
    // until it is set.
    static constexpr const char* kThreadsVariable = "RenderThreads";
    void SetThreads(int count);
    int Threads() const { return m_threads; }
    // The render scale (1..kMaxScale): the frame is drawn at that many times
    // the surface's width and height (the geometry at the full resolution,
    // sprites, text and rectangles scaled, sprites drawn texel for pixel
    // kept unfiltered) and presented so; GetWidth, GetHeight, the clip
    // rectangle and every position stay in surface pixels, and screenshots
    // are the surface's size (each pixel the mean of those drawn for it).
    // The console variable kScaleVariable chooses, read at each BeginFrame.
    // Changing it clears the picture; returns whether it changed.
    static constexpr const char* kScaleVariable = "RenderScale";
    static constexpr int kMaxScale = 3;
    bool SetScale(int scale);
    int Scale() const { return m_scale; }
    // Builds a texture from a picture (and an optional one-byte-per-pixel
    // alpha picture), as LoadTexture does after reading the file.
    Texture* CreateTextureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey);

private:
    struct Mesh {
        uint32_t format = 0;
        size_t count = 0;              // distinct corners
        std::vector<uint32_t> indices; // three per triangle
        // The corners' fields column by column, for lighting four at a time;
        // each column `stride` long, a multiple of four.
        enum Column {
            kX,
            kY,
            kZ,
            kNormalX,
            kNormalY,
            kNormalZ,
            kRed,
            kGreen,
            kBlue,
            kAlpha,
            kU,
            kV,
            kColumns
        };
        size_t stride = 0;
        std::vector<float> columns;
        const float* Column(int c) const { return columns.data() + c * stride; }
    };

    GfxTexture* FindTexture(const Texture* texture) const;
    GfxFont* FindFont(const IFont* font) const;
    bool LoadPicture(const char* path, RasterTexture* out, bool* hasAlpha, uint32_t colourKey, bool useKey);
    // A picture as A8R8G8B8 texels with the key made transparent and the
    // alpha picture (one byte per pixel) as alpha.
    static bool PictureToRaster(const CImageData* image, const CImageData* alpha, uint32_t colourKey,
                                RasterTexture* raster, bool* hasAlpha);
    Texture* AddTexture(RasterTexture raster, bool hasAlpha);
    const float* WorldViewProjection();
    RasterState TriangleState(const RasterTexture* texture, uint32_t regionFlags) const;
    RasterBlend SpriteBlend(uint32_t regionFlags) const;
    void DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour,
                         const RasterTexture* texture, uint32_t regionFlags);
    // Draws a sprite given in surface pixels at the render scale.
    void PutSprite(RasterSprite sprite, RasterState state);
    void DrawGlyphs(GfxFont* font, int x, int y, const std::string& text, uint32_t top, uint32_t bottom);

    bool m_initialised = false;
    HWND m_window = nullptr;
    IEnvironment* m_environment = nullptr;
    bool m_fullscreen = false;
    Rasterizer m_raster;
    int m_threads = 1;
    int m_width = 0, m_height = 0; // the surface; the raster is m_scale times that
    int m_scale = 1;
    std::vector<uint32_t> m_presented; // the last frame shown
    float m_world[16], m_view[16], m_projection[16], m_worldViewProjection[16];
    bool m_transformDirty = true;
    uint32_t m_states[kRenderStateCount] = {};
    int m_blendMode = kBlendOpaque;
    GfxTexture* m_currentTexture = nullptr;
    Light m_light{};
    bool m_hasLight = false;
    uint32_t m_ambient = 0;
    std::vector<std::unique_ptr<GfxTexture>> m_textures;
    std::vector<std::unique_ptr<GfxFont>> m_fonts;
    std::vector<Mesh> m_meshes; // handle = index + 1
};
