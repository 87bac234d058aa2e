/// @file
/// The base of every visible GUI element: the frame around it (its Edge), the
/// background of its client area, caption drawing, the focus outline and an
/// optional skin. Each concrete widget supplies Paint for its client area.
#pragma once

#include <functional>
#include <map>

#include "gui/Component.h"
#include "gui/SkinRegion.h"

class GuiRoot;
class IRenderer;

/// Edge bits as widgets draw them; raised wins over sunken, sunken over flat.
enum WidgetEdge : uint32_t {
    WE_Sunken = 0x1,
    WE_Flat = 0x2,
    WE_Raised = 0x4,
    WE_NoBackground = 0x8,
};

/// Indices of the colour table that widgets read.
enum WidgetColour : int {
    WC_Outline = 1,
    WC_EditBackground = 5,
    WC_Text = 8,
    WC_Selection = 13,
    WC_HighlightText = 14,
    WC_Background = 15,
    WC_FlatFrame = 21,
    WC_SkinTint = 30,
};

/// The base of every visible GUI element: frame, background, caption drawing, focus outline and optional skin; each
/// concrete widget paints its client area. Owned by its parent node.
class Widget : public Component {
public:
    enum {
        kSkinPieces = 17,
        kSkinBackground = 16
    };

    explicit Widget(int id);
    Widget(int x, int y, int width, int height, int id);

    int GetEdgeWidth(int side) override;
    int GetEdgeHeight(int side) override;
    void UpdateClientRect() override;
    void AdjustSize(varnek::Point& size, bool grow) override;

    virtual void Draw(GuiRoot& root);
    virtual void Paint(IRenderer* renderer, int x, int y) = 0;
    virtual void DrawFrame(GuiRoot& root);
    virtual void PaintFrame(IRenderer* renderer, int x, int y);
    virtual void DrawEdge(IRenderer* renderer, uint32_t edge, const varnek::Rect& r);
    virtual void DrawCaption(IRenderer* renderer, int x, int y, const char* text, uint32_t alignment, uint32_t argb,
                             const varnek::Rect* area);
    virtual void DrawCaptionScaled(IRenderer* renderer, int x, int y, const char* text, uint32_t alignment,
                                   uint32_t argb, const varnek::Rect* area, float scale);
    virtual void DrawOutline(IRenderer* renderer, int x, int y, const varnek::Rect& r);
    virtual void SetBlendFor(IRenderer* renderer, uint32_t argb);
    virtual void SetSkinRegion(int index, const SkinRegion& region);
    virtual void SetSkinElement(uint32_t key, const SkinRegion& region);

    /// Hands the texture of every skin piece and skin element, pieces first,
    /// then elements by key, to replace and keeps what it returns (a renderer
    /// switch takes them out and puts the new renderer's ones in).
    void ReplaceSkinTextures(const std::function<Texture*(Texture*)>& replace);

    bool HasSkin() const { return m_skin[0].IsPresent(); }
    const SkinRegion& GetSkinRegion(int index) const { return m_skin[index]; }

protected:
    Widget(const Widget& other) = default;
    void CopyFromRoot();
    /// A system colour of the root with an opaque alpha.
    static uint32_t SysColour(int index);

    SkinRegion m_skin[kSkinPieces];
    std::map<uint32_t, SkinRegion> m_skinElements;
};
