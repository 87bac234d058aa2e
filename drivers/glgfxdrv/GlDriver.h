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
// window, the dummy video driver, a context below 3.3, shaders that do not
// compile); the program then draws with the software renderer.
#pragma once

#include "framework/plugins/IRenderer.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImageData;
class GfxFont;
class GlContext;

// The GL objects a driver holds, counted as they are made and deleted, so
// that a run can show none is left behind.
struct GlObjectCount {
    int64_t created = 0;
    int64_t deleted = 0;
    int64_t Live() const { return created - deleted; }
};

class GlDriver : public IRenderer {
public:
    GlDriver();
    virtual ~GlDriver();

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

    // For tests and the benchmark: the frame drawn so far (presented or not),
    // reduced to the surface size, as ARGB rows top down with alpha 255.
    bool ReadFrame(std::vector<uint32_t>& argb);
    // Size of the target the frame is drawn into (the window's letterbox).
    int TargetWidth() const { return m_targetWidth; }
    int TargetHeight() const { return m_targetHeight; }
    // Builds a texture from a picture (and an optional one-byte-per-pixel
    // alpha picture), as LoadTexture does after reading the file.
    Texture* CreateTextureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey);
    // Waits until every command given so far is drawn (for timing).
    void Finish();
    // GL objects made and deleted since the program started.
    static GlObjectCount ObjectCount();

private:
    struct GlTexture;
    struct GlFontEntry;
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
    DrawState TriangleState(unsigned texture, uint32_t regionFlags) const;
    int SpriteBlend(uint32_t regionFlags) const;
    void PixelQuad(const DrawState& state, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                   float v1, uint32_t colour);
    void DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, unsigned texture,
                         uint32_t regionFlags);
    void DrawGlyphs(GlFontEntry& font, int x, int y, const std::string& text, uint32_t top, uint32_t bottom);
    const float* WorldViewProjection();
    GlTexture* FindTexture(const Texture* texture) const;
    GlFontEntry* FindFont(const IFont* font) const;
    bool LoadPicture(const char* path, std::vector<uint32_t>& pixels, int& width, int& height, bool& hasAlpha,
                     uint32_t colourKey, bool useKey);
    unsigned Upload(const uint32_t* argb, int width, int height);
    IFont* AddFont(std::unique_ptr<GfxFont> font);
    bool ReadTarget(unsigned framebuffer, std::vector<uint32_t>& argb);

    bool m_initialised = false;
    HWND m_window = nullptr;
    std::unique_ptr<GlContext> m_context;
    IEnvironment* m_environment = nullptr;
    bool m_fullscreen = false;
    int m_width = 0, m_height = 0;             // the drawing surface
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

    float m_world[16], m_view[16], m_projection[16], m_worldViewProjection[16];
    bool m_transformDirty = true;
    uint32_t m_states[kRenderStateCount] = {};
    int m_blendMode = kBlendOpaque;
    GlTexture* m_currentTexture = nullptr;
    Light m_light{};
    bool m_hasLight = false;
    uint32_t m_ambient = 0;
    std::vector<std::unique_ptr<GlTexture>> m_textures;
    std::vector<std::unique_ptr<GlFontEntry>> m_fonts;
    std::vector<std::unique_ptr<GlMesh>> m_meshes; // handle = index + 1
};
