// The renderer plug-in: IRenderer on the software rasteriser. The meaning of
// every render state, blend mode, flag and font argument is in
// framework/plugins/RenderStates.h.
#pragma once

#include "drivers/gfxdrv/Rasterizer.h"
#include "drivers/rendercore/RendererBase.h"
#include "framework/plugins/Texture.h"

#include <memory>
#include <string>
#include <vector>

// A texture as handed to the program: the record it reads plus the pixels.
struct GfxTexture : Texture {
    static constexpr uint32_t kTag = 0x54584647; // "GFXT"
    RasterTexture raster;
};

class GfxDriver : public RendererBase {
public:
    GfxDriver();
    virtual ~GfxDriver();

    bool Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment) override;
    void Shutdown() override;
    void ResetDevice() override;
    bool BeginFrame() override;
    void EndFrame() override;
    void Present(int reserved1, int reserved2) override;
    void SetClipRect(const int* rect) override;
    void GetClipRect(int* out) override;
    void Clear(int colour, int depth) override;
    int CreateMesh(const MeshData* mesh, uint32_t vertexFormat) override;
    void DrawMesh(int handle, int reserved1, int reserved2) override;
    void FillRect(int x, int y, int w, int h, uint32_t colour, int reserved1, int reserved2, int reserved3,
                  int reserved4) override;
    void DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int reserved1,
                    int reserved2) override;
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
    // The render scale: the frame is drawn at a larger size than the
    // surface's (the geometry at the full resolution, sprites, text and
    // rectangles scaled, sprites drawn texel for pixel kept unfiltered) and
    // presented so; GetWidth, GetHeight, the clip rectangle and every
    // position stay in surface pixels, and screenshots are the surface's
    // size (each pixel the mean of those drawn for it). 1..kMaxScale draws
    // at that many times the surface's width and height; kAutoScale (the
    // default) at the size of the surface's letterbox in the window (never
    // below the surface's own size, at most kMaxRasterSide a side), so
    // that the frame is shown unscaled. The console variable kScaleVariable
    // chooses ("auto" or a number), read at each BeginFrame. Changing the
    // size clears the picture; SetScale returns whether the choice changed.
    static constexpr const char* kScaleVariable = "RenderScale";
    static constexpr int kMaxScale = 3;
    static constexpr int kAutoScale = 0;
    static constexpr int kMaxRasterSide = 4096;
    bool SetScale(int scale);
    // The choice: kAutoScale or 1..kMaxScale.
    int Scale() const { return m_scale; }
    // The letterbox kAutoScale draws at for a renderer without a window
    // (benchmarks); 0 x 0, the default, is the surface's size.
    void SetShownSize(int width, int height);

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

    bool DeviceReady() override { return m_initialised; }
    Texture* MakeTexture(Picture picture) override;
    Texture* FindTexture(const Texture* texture) const override;
    bool AddFontPicture(const BitmapFont& font) override;
    void DropFontPictures() override;
    void DrawGlyphCell(size_t font, const GlyphCell& cell, RasterBlend blend) override;
    void DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, Texture* texture,
                         uint32_t regionFlags) override;

    RasterState TriangleRasterState(const RasterTexture* texture, uint32_t regionFlags) const;
    // Draws a sprite given in surface pixels at the render scale.
    void PutSprite(RasterSprite sprite, RasterState state);

    Rasterizer m_raster;
    int m_threads = 1;
    // Fits the raster to the scale chosen (and, for kAutoScale, to the
    // window), a new raster even of the same size when `always`; false when
    // it cannot be made that size.
    bool FitRaster(bool always = false);
    // A surface position along x or y as a raster position: the edges of a
    // surface pixel map to the edges of the raster pixels drawn for it.
    int RasterX(int64_t x) const;
    int RasterY(int64_t y) const;

    int m_scale = kAutoScale;
    int m_clip[4] = {};                // the clip rectangle in surface pixels
    int m_shownWidth = 0, m_shownHeight = 0;
    std::vector<uint32_t> m_presented; // the last frame shown
    HandleTable<GfxTexture> m_textures;
    std::vector<RasterTexture> m_fontPictures; // one for each font, in order
    HandleTable<Mesh> m_meshes;                // handle = index + 1
};
