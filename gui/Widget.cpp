/*
 * Gives GUI elements their common look: client area, background, frame, captions and focus
 * outline. Construction copies font, colours and skin from the GuiRoot into the widget, and the
 * drawing code works mostly from these copies. Whether skin piece 0 has a width decides between
 * sprite frames and plain one or two pixel lines, and layout and drawing both ask that same
 * question. UpdateClientRect has to run again whenever size, edge bits or skin change, because the
 * client rectangle is stored, not computed on demand.
 */
#include "gui/Widget.h"

#include <string>
#include <vector>

#include "framework/plugins/IFont.h"
#include "framework/plugins/IRenderer.h"
#include "gui/GuiRoot.h"
#include "platform/Win32Types.h"

namespace {
// The edge bits that take room around the client area; WE_NoBackground affects painting only and
// is left out.
const uint32_t kFrameBits = WE_Sunken | WE_Flat | WE_Raised;
const int kCaptionLineStep = 20;
} // namespace

Widget::Widget(int id) : Component(id)
{
    CopyFromRoot();
}

Widget::Widget(int x, int y, int width, int height, int id) : Component(x, y, width, height, id)
{
    CopyFromRoot();
}

// Fills the widget's own tables from the root. If the root has fewer than 17 regions the remaining
// pieces keep their zero width and count as absent; surplus regions are ignored.
void Widget::CopyFromRoot()
{
    GuiRoot& root = GuiRoot::Instance();
    m_skinElements = root.GetSkinElements();
    m_font = root.GetDefaultFont();
    for (int i = 0; i < kGuiColourCount; ++i)
        m_colours[i] = root.GetSysColour(i);
    const std::vector<SkinRegion>& regions = root.GetSkinRegions();
    for (size_t i = 0; i < regions.size() && i < static_cast<size_t>(kSkinPieces); ++i)
        m_skin[i] = regions[i];
    // The qualified call stays with Widget's own version even where a derived class overrides it,
    // since this runs during construction.
    Widget::UpdateClientRect();
}

uint32_t Widget::SysColour(int index)
{
    return GuiRoot::Instance().GetSysColour(index) | 0xFF000000u;
}

// An unskinned frame has the same thickness on each side, so the index is not checked there. The
// background piece is no part of the frame and is always answered from the skin; an index outside
// the table gives 0.
int Widget::GetEdgeWidth(int side)
{
    if ((m_edge & kFrameBits) && !HasSkin() && side != kSkinBackground)
        return (m_edge & WE_Flat) ? 1 : 2;
    if (side < 0 || side >= kSkinPieces)
        return 0;
    return m_skin[side].region.width;
}

int Widget::GetEdgeHeight(int side)
{
    if ((m_edge & kFrameBits) && !HasSkin() && side != kSkinBackground)
        return (m_edge & WE_Flat) ? 1 : 2;
    if (side < 0 || side >= kSkinPieces)
        return 0;
    return m_skin[side].region.height;
}

// Without a skin, a sunken 100 by 40 widget gets the client rectangle {2, 2, 98, 38}, a flat one
// {1, 1, 99, 39}. With a skin, the corner pieces 0 (top left) and 7 (bottom right) set the insets.
void Widget::UpdateClientRect()
{
    m_clientRect = {0, 0, m_width, m_height};
    if (!(m_edge & kFrameBits))
        return;
    if (HasSkin()) {
        m_clientRect.left = m_skin[0].region.width;
        m_clientRect.top = m_skin[0].region.height;
        m_clientRect.right = m_width - m_skin[7].region.width;
        m_clientRect.bottom = m_height - m_skin[7].region.height;
    } else {
        const int inset = (m_edge & WE_Flat) ? 1 : 2;
        m_clientRect = {inset, inset, m_width - inset, m_height - inset};
    }
}

// Converts between client size and outer size with the same insets as UpdateClientRect, both sides
// added together: a sunken, unskinned client of 96 by 36 grows to 100 by 40, and shrinking
// reverses it.
void Widget::AdjustSize(POINT& size, bool grow)
{
    if (!(m_edge & kFrameBits))
        return;
    int dx, dy;
    if (HasSkin()) {
        dx = m_skin[0].region.width + m_skin[7].region.width;
        dy = m_skin[0].region.height + m_skin[7].region.height;
    } else {
        dx = dy = (m_edge & WE_Flat) ? 2 : 4;
    }
    if (grow) {
        size.x += dx;
        size.y += dy;
    } else {
        size.x -= dx;
        size.y -= dy;
    }
}

void Widget::Draw(GuiRoot& root)
{
    const POINT o = root.GetOrigin();
    Paint(root.GetRenderer(), o.x, o.y);
}

void Widget::DrawFrame(GuiRoot& root)
{
    const POINT o = root.GetOrigin();
    PaintFrame(root.GetRenderer(), o.x, o.y);
}

// Paints the background over the client area only, then the edge around the full widget. A
// background sprite is tinted with the background colour; without a texture that colour fills the
// area.
void Widget::PaintFrame(IRenderer* r, int px, int py)
{
    if (!r)
        return;
    r->SetBlendMode(kBlendAlphaSprite);
    if (!(m_edge & WE_NoBackground)) {
        POINT o;
        GetClientOrigin(o);
        RECT c;
        GetClientRect(c);
        const SkinRegion& back = m_skin[kSkinBackground];
        if (back.region.texture) {
            r->DrawSprite(px + o.x, py + o.y, &back.region, m_colours[WC_Background], c.right, c.bottom, -1, 0);
        } else {
            const uint32_t colour = m_colours[WC_Background];
            // The top byte is alpha: 0xFF takes the alpha-test mode, whereas a colour such as
            // 0x80FFFFFF must be blended with what lies beneath.
            if ((colour >> 24) == 0xFF) {
                r->SetBlendMode(kBlendAlphaTest);
            } else {
                r->SetBlendMode(kBlendAlphaFill);
                r->SetTexture(nullptr, 0);
            }
            r->FillRectEx(px + o.x, py + o.y, c.right, c.bottom, 0, 0, 0, 0, 0, 0, 0, 0, colour, 0, 0, 0, 0);
        }
    }
    DrawEdge(r, m_edge, {px, py, px + m_width, py + m_height});
}

// Draws the edge named by bits rather than by m_edge, so a caller can ask for a different one. The
// rectangle is in renderer coordinates, with right and bottom exclusive.
void Widget::DrawEdge(IRenderer* r, uint32_t bits, const RECT& rc)
{
    if (!r)
        return;
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    const int W = R - L, H = B - T;
    r->SetBlendMode(kBlendAlphaSprite);
    const bool raised = (bits & WE_Raised) != 0;
    const bool sunken = !raised && (bits & WE_Sunken);
    if ((raised || sunken) && !HasSkin()) {
        // Ordered as outer top and left, inner top and left, inner bottom and right, outer bottom
        // and right. Raised and sunken share four system colours in a different order, which
        // reverses the apparent light.
        const uint32_t rows[4] = {SysColour(raised ? 22 : 21), SysColour(raised ? 20 : 16), SysColour(raised ? 16 : 22),
                                  SysColour(raised ? 21 : 20)};
        r->SetTexture(nullptr, 0);
        r->FillRect(L, T, W - 1, 1, rows[0], 0, 0, 0, 0);
        r->FillRect(L, T, 1, H - 1, rows[0], 0, 0, 0, 0);
        r->FillRect(L + 1, T + 1, W - 2, 1, rows[1], 0, 0, 0, 0);
        r->FillRect(L + 1, T + 1, 1, H - 2, rows[1], 0, 0, 0, 0);
        // The inner strips run on to the outer border, and the outer strips drawn after them cover
        // the overlap; the order therefore decides the corner pixels.
        r->FillRect(R - 2, T + 2, 1, H - 2, rows[2], 0, 0, 0, 0);
        r->FillRect(L + 2, B - 2, W - 2, 1, rows[2], 0, 0, 0, 0);
        r->FillRect(R - 1, T + 1, 1, H - 1, rows[3], 0, 0, 0, 0);
        r->FillRect(L + 1, B - 1, W - 1, 1, rows[3], 0, 0, 0, 0);
        return;
    }
    if (raised || sunken) {
        // Pieces 0 to 7 form the raised frame and 8 to 15 the sunken one, each in the order top
        // left, top, top right, left, right, bottom left, bottom, bottom right.
        const SkinRegion* p = &m_skin[raised ? 0 : 8];
        const uint32_t tint = m_colours[WC_SkinTint];
        auto w = [p](int i) { return static_cast<int>(p[i].region.width); };
        auto h = [p](int i) { return static_cast<int>(p[i].region.height); };
        r->DrawSprite(L, T, &p[0].region, tint, -1, -1, -1, 0);
        // The middle pieces fill the gap between the corners: a frame 100 wide with corners of 8
        // leaves 84.
        r->DrawSprite(L + w(0), T, &p[1].region, tint, W - w(0) - w(2), -1, -1, 0);
        r->DrawSprite(R - w(2), T, &p[2].region, tint, -1, -1, -1, 0);
        r->DrawSprite(L, T + h(0), &p[3].region, tint, -1, H - 2 * h(1), -1, 0);
        r->DrawSprite(R - w(4), T + h(0), &p[4].region, tint, -1, H - 2 * h(1), -1, 0);
        r->DrawSprite(L, B - h(5), &p[5].region, tint, -1, -1, -1, 0);
        r->DrawSprite(L + w(0), B - h(6), &p[6].region, tint, W - w(5) - w(7), -1, -1, 0);
        r->DrawSprite(R - w(7), B - h(7), &p[7].region, tint, -1, -1, -1, 0);
        return;
    }
    if (bits & WE_Flat) {
        const uint32_t c = m_colours[WC_FlatFrame];
        r->SetTexture(nullptr, 0);
        r->FillRect(L, T, W, 1, c, 0, 0, 0, 0);
        // The vertical strips leave out the first and last row, which the horizontal ones cover,
        // so a translucent colour is not blended twice in the corners.
        r->FillRect(L, T + 1, 1, H - 2, c, 0, 0, 0, 0);
        r->FillRect(R - 1, T + 1, 1, H - 2, c, 0, 0, 0, 0);
        r->FillRect(L, B - 1, W, 1, c, 0, 0, 0, 0);
    }
}

// Draws text inside area, or inside the client rectangle when area is null. Alignment bit 0x10
// selects several lines and 0x20 then chooses WrapLines over SplitLines; without 0x10 the text
// goes out as one piece placed by AlignText.
void Widget::DrawCaption(IRenderer* r, int px, int py, const char* text, uint32_t alignment, uint32_t argb,
                         const RECT* area)
{
    if (!r || !m_font || !text)
        return;
    RECT client;
    GetClientRect(client);
    const RECT a = area ? *area : client;
    r->SetBlendMode(kBlendAlphaSprite);
    const std::string s(text);
    if (!(alignment & 0x10)) {
        const POINT p = AlignText(s, alignment, &a);
        r->DrawText(m_font, px + p.x, py + p.y, &s, argb, 0);
        return;
    }
    std::vector<std::string> lines;
    // The line breaking works on a copy, so the alignment below still measures against the area as
    // given.
    RECT box = a;
    if (alignment & 0x20)
        WrapLines(s, box, lines, false);
    else
        SplitLines(s, box, lines, false);
    const int count = static_cast<int>(lines.size());
    int top = a.top;
    if ((alignment & 0xC) == 0xC)
        top = a.top + (a.bottom - count * kCaptionLineStep - a.top) / 2;
    else if ((alignment & 0xC) == 0x8)
        top = a.bottom - count * kCaptionLineStep;
    const int step = LineHeight();
    for (const std::string& line : lines) {
        int lx = a.left;
        const int w = TextWidth(line);
        if ((alignment & 0x3) == 0x3)
            lx = a.left + (a.right - w - a.left) / 2;
        else if ((alignment & 0x3) == 0x2)
            lx = a.right - w;
        r->DrawText(m_font, px + lx, py + top, &line, argb, 0);
        top += step;
    }
}

void Widget::DrawCaptionScaled(IRenderer* r, int px, int py, const char* text, uint32_t alignment, uint32_t argb,
                               const RECT* area, float scale)
{
    if (!r || !m_font || !text)
        return;
    RECT client;
    GetClientRect(client);
    const RECT a = area ? *area : client;
    r->SetBlendMode(kBlendAlphaSprite);
    const std::string s(text);
    const POINT p = AlignText(s, alignment, &a);
    // The renderer's text call has no scale of its own; the text is drawn at
    // its natural size.
    (void)scale;
    r->DrawTextEx(m_font, px + p.x, py + p.y, &s, argb, argb, 0, 0, 0, 0, 0);
}

// The rectangle is relative to px and py. No blend mode or texture is set here, so the lines are
// drawn in whatever state the caller left.
void Widget::DrawOutline(IRenderer* r, int px, int py, const RECT& rc)
{
    if (!r || (m_flags & CF_NoOutline))
        return;
    const int W = rc.right - rc.left, H = rc.bottom - rc.top;
    const uint32_t c = m_colours[WC_Outline];
    r->FillRect(px + rc.left, py + rc.top, 1, H, c, 0, 0, 0, 0);
    r->FillRect(px + rc.left, py + rc.top, W, 1, c, 0, 0, 0, 0);
    r->FillRect(px + rc.right - 1, py + rc.top, 1, H, c, 0, 0, 0, 0);
    r->FillRect(px + rc.left, py + rc.bottom - 1, W, 1, c, 0, 0, 0, 0);
}

void Widget::SetBlendFor(IRenderer* r, uint32_t argb)
{
    if (!r)
        return;
    if ((argb >> 24) == 0xFF) {
        r->SetRenderState(kRenderStateWidgetOpaque, 1, 0);
    } else {
        r->SetRenderState(kRenderStateWidgetOpaque, 0, 0);
        r->SetRenderState(kRenderStateWidgetSourceFactor, kWidgetFactorSourceAlpha, 0);
        r->SetRenderState(kRenderStateWidgetFrameFactor, kWidgetFactorInverseSourceAlpha, 0);
    }
}

// Passes the piece down through child widgets as well. A child that is not a Widget is passed
// over, and nothing below it is reached from here.
void Widget::SetSkinRegion(int index, const SkinRegion& region)
{
    if (index < 0 || index >= kSkinPieces)
        return;
    m_skin[index] = region;
    for (GuiNode* node : m_children)
        if (Widget* w = dynamic_cast<Widget*>(node))
            w->SetSkinRegion(index, region);
    // Pieces 0 and 7 determine the client insets, so a new piece may move the client area.
    UpdateClientRect();
}

void Widget::SetSkinElement(uint32_t key, const SkinRegion& region)
{
    m_skinElements[key] = region;
}

// Covers this widget only, not its children. Pieces without a texture are handed over too, so
// replace has to accept null.
void Widget::ReplaceSkinTextures(const std::function<Texture*(Texture*)>& replace)
{
    auto swap = [&replace](SkinRegion& piece) {
        piece.region.texture = replace(piece.region.texture);
        piece.region.UpdateCoordinates();
    };
    for (SkinRegion& piece : m_skin)
        swap(piece);
    for (auto& element : m_skinElements)
        swap(element.second);
}
