// A renderer for tests that draws nothing and records the 2D calls made on
// it (rectangles, text, sprites, clip rectangles, blend modes and states), so
// tests can check what a drawing pass asked for.
#pragma once

#include <string>
#include <vector>

#include "framework/plugins/IRenderer.h"

// Implements the renderer interface with an in-memory log: state, clip, blend, texture, text,
// rectangle and sprite calls each append one Call to calls, in the order they arrive. A test hands
// the object to drawing code, then reads calls directly or filters it with Of, and can Reset
// between passes. Only the size and the last clip rectangle are kept as state that drawing code
// can query back. Loaders return null and CreateMesh returns 0, while meshes, quads, transforms
// and lights pass without leaving a record.
class RecordingRenderer : public IRenderer {
public:
    enum class Op {
        FillRect,
        FillRectEx,
        Text,
        TextEx,
        Sprite,
        Clip,
        Blend,
        State,
        Texture
    };

    // One flat record serves every kind of call, so op decides which fields carry data; the others
    // keep the defaults given here. A Blend call, for example, fills only value.
    struct Call {
        explicit Call(Op kind) : op(kind) {}
        Op op;
        int x = 0, y = 0, w = 0, h = 0;
        uint32_t colour = 0;
        std::string text;
        IFont* font = nullptr;
        // Kept as the pointer that was passed, not a copy, so follow it only while the caller's
        // region still exists.
        const TextureRegion* region = nullptr;
        int value = 0; // blend mode, state number
        uint32_t stateValue = 0;
    };

    explicit RecordingRenderer(int width = 640, int height = 480) : width(width), height(height) {}
    virtual ~RecordingRenderer() = default;

    std::vector<Call> calls;
    int width;
    int height;
    // The rectangle last given to SetClipRect, in the order it came; Reset leaves it alone.
    int clip[4] = {0, 0, 0, 0};

    void Reset() { calls.clear(); }
    // Returns copies in call order, which stay valid after Reset. For FillRect, Text, FillRect,
    // asking for FillRect gives two entries, so the order between different kinds has to be read
    // from calls itself.
    std::vector<Call> Of(Op op) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }

    // Takes over the size and reports success; calls and clip keep what they held.
    bool Init(int w, int h, int, HWND, int, IEnvironment*) override
    {
        width = w;
        height = h;
        return true;
    }
    void Shutdown() override {}
    void ResetDevice() override {}
    void SetTransform(int, const float*) override {}
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
    void Present(int, int) override {}
    void ToggleFullscreen() override {}
    void SetRenderState(int state, uint32_t value, int) override
    {
        Call c{Op::State};
        c.value = state;
        c.stateValue = value;
        calls.push_back(c);
    }
    void SetClipRect(const int* rect) override
    {
        for (int i = 0; i < 4; ++i)
            clip[i] = rect[i];
        Call c{Op::Clip};
        c.x = rect[0];
        c.y = rect[1];
        c.w = rect[2];
        c.h = rect[3];
        calls.push_back(c);
    }
    // Answers with the last rectangle set, so code that saves the clip and restores it later gets
    // its own values back. The query itself is not recorded.
    void GetClipRect(int* out) override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = clip[i];
    }
    // Writes nothing to out: the caller gets its own buffer back with the contents it had.
    const float* GetTransform(float* out, int) override { return out; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    void Clear(int, int) override {}
    Texture* LoadTexture(const char*, int, uint32_t) override { return nullptr; }
    // Records that a texture was set, but neither which one nor the number passed with it.
    void SetTexture(Texture*, int) override { calls.push_back(Call{Op::Texture}); }
    void SetLight(int, const Light*) override {}
    void SetAmbient(const int32_t*) override {}
    int CreateMesh(const MeshData*, uint32_t) override { return 0; }
    void DrawMesh(int, int, int) override {}
    IFont* LoadFont(const char*, int, uint32_t) override { return nullptr; }
    IFont* LoadFontImage(const char*, uint32_t) override { return nullptr; }
    IFont* CreateDefaultFont() override { return nullptr; }
    // Of the colours only the first is recorded.
    void DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t top, uint32_t, uint32_t, int, int, int,
                    int) override
    {
        Call c{Op::TextEx};
        c.font = font;
        c.x = x;
        c.y = y;
        // The text is copied because the caller's string may be gone when the test looks; null is
        // recorded as an empty string.
        c.text = text ? *text : std::string();
        c.colour = top;
        calls.push_back(c);
    }
    void DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int) override
    {
        Call c{Op::Text};
        c.font = font;
        c.x = x;
        c.y = y;
        c.text = text ? *text : std::string();
        c.colour = colour;
        calls.push_back(c);
    }
    void FillRect(int x, int y, int w, int h, uint32_t colour, int, int, int, int) override
    {
        Call c{Op::FillRect};
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        c.colour = colour;
        calls.push_back(c);
    }
    void FillRectEx(int x, int y, int w, int h, int, int, int, int, int, int, int, int, uint32_t colour, int, int, int,
                    int) override
    {
        Call c{Op::FillRectEx};
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        c.colour = colour;
        calls.push_back(c);
    }
    void DrawColorQuad(const float*, const float*, const float*, const float*, uint32_t, int, int, int) override {}
    void DrawQuad(const float*, const float*, const float*, const float*, const TextureRegion*, uint32_t, int, int, int,
                  int) override
    {}
    void DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int, int) override
    {
        Call c{Op::Sprite};
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
        c.colour = colour;
        c.region = region;
        calls.push_back(c);
    }
    void SetBlendMode(int mode) override
    {
        Call c{Op::Blend};
        c.value = mode;
        calls.push_back(c);
    }
    void SaveScreenshot(const char*) override {}
};
