// The renderer plug-in on OpenGL 3.3 core: the same contract and the same
// meaning of every render state, blend mode, flag and font argument as the
// software renderer (framework/plugins/RenderStates.h), drawn by the graphics
// card at the window's own resolution.
//
// The frame is drawn into an off-screen target as large as the window's
// 4:3 letterbox; coordinates stay those of the drawing surface given to
// Init (640 x 480), and every pixel position is scaled onto the target. Present
// keeps a copy of the finished frame (for screenshots, which are reduced to
// the surface size) and shows it letterboxed in the window.
//
// Init fails with a diagnostic line when there is no usable OpenGL (no
// window, the dummy video driver, a display that refuses the context with an
// X error, a context below 3.3, shaders that do not compile); the program
// then draws with the software renderer.
#pragma once

#include "drivers/rendercore/RendererBase.h"
#include "framework/plugins/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GlContext;

// The GL objects a driver holds, counted as they are made and deleted, so
// that a run can show none is left behind.
struct GlObjectCount {
    int64_t created = 0;
    int64_t deleted = 0;
    int64_t Live() const { return created - deleted; }
};

class GlDriver : public RendererBase {
public:
    GlDriver();
    virtual ~GlDriver();

    bool Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment) override;
    void Shutdown() override;
    void ResetDevice() override;
    bool BeginFrame() override;
    void EndFrame() override;
    void Present(int reserved1, int reserved2) override;
    void SetRenderState(int state, uint32_t value, int extra) override;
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

    // For tests and the benchmark: the frame drawn so far (presented or not),
    // reduced to the surface size, as ARGB rows top down with alpha 255.
    bool ReadFrame(std::vector<uint32_t>& argb);
    // Size of the target the frame is drawn into (the window's letterbox).
    int TargetWidth() const { return m_targetWidth; }
    int TargetHeight() const { return m_targetHeight; }
    // Waits until every command given so far is drawn (for timing).
    void Finish();
    // GL objects made and deleted since the program started.
    static GlObjectCount ObjectCount();

private:
    struct GlTexture;
    struct GlMesh;
    struct Vertex {
        float x, y, z, w;
        float r, g, b, a;
        float u, v;
    };
    // Everything that decides how a batch of triangles is drawn.
    struct DrawState {
        unsigned texture = 0;
        int blend = 0;     // 0 replace, 1 alpha, 2 additive
        int alphaTest = 0; // 0 none, 1 at or below the reference, 2 below 128
        float alphaReference = 0;
        bool depth = false;
        bool magnifyLinear = false, minifyLinear = false;
        int cull = 0;
        bool operator==(const DrawState&) const = default;
    };

    bool CreateContext(HWND window);
    bool CreatePrograms();
    bool SizeTargets();
    void DestroyTargets();
    void ReleaseObjects();
    bool MakeCurrent();
    void BindDrawTarget();
    void Flush();
    void Emit(const DrawState& state, const Vertex* vertices, int count);
    void ApplyState(const DrawState& state);
    void ApplyClip();
    DrawState TriangleDrawState(unsigned texture, uint32_t regionFlags) const;
    static int BlendOf(RasterBlend blend);
    void PixelQuad(const DrawState& state, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1, uint32_t colour);
    unsigned Upload(const uint32_t* argb, int width, int height);
    bool ReadTarget(unsigned framebuffer, std::vector<uint32_t>& argb);

    bool DeviceReady() override;
    Texture* MakeTexture(Picture picture) override;
    Texture* FindTexture(const Texture* texture) const override;
    bool AddFontPicture(const BitmapFont& font) override;
    void DropFontPictures() override;
    void DrawGlyphCell(size_t font, const GlyphCell& cell, RasterBlend blend) override;
    void DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, Texture* texture,
                         uint32_t regionFlags) override;

    std::unique_ptr<GlContext> m_context;
    int m_targetWidth = 0, m_targetHeight = 0; // what the frame is drawn into
    int m_clip[4] = {};
    bool m_inFrame = false;
    bool m_presentedValid = false;

    // GL objects: the frame, the last presented frame, the surface-sized copy
    // for screenshots, the program, the stream of vertices and the samplers.
    unsigned m_frameBuffer = 0, m_frameColour = 0, m_frameDepth = 0;
    unsigned m_shownBuffer = 0, m_shownColour = 0;
    unsigned m_smallBuffer = 0, m_smallColour = 0;
    unsigned m_program = 0;
    unsigned m_streamArray = 0, m_streamBuffer = 0;
    unsigned m_samplers[4] = {};
    int m_uniformMesh = -1, m_uniformMatrix = -1, m_uniformWorld = -1, m_uniformLit = -1, m_uniformSpecular = -1;
    int m_uniformAmbient = -1, m_uniformDiffuse = -1, m_uniformHighlight = -1, m_uniformLightDir = -1;
    int m_uniformHalf = -1, m_uniformTextured = -1, m_uniformAlphaTest = -1, m_uniformAlphaReference = -1;

    static constexpr size_t kStreamVertices = 65536 * 3; // the stream buffer, whole triangles
    size_t m_streamUsed = 0;
    std::vector<Vertex> m_batch;
    DrawState m_batchState;
    bool m_stateKnown = false;
    DrawState m_applied;

    HandleTable<GlTexture> m_textures;
    std::vector<unsigned> m_fontTextures; // one for each font, in order
    HandleTable<GlMesh> m_meshes;         // handle = index + 1
};
