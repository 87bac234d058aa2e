/*
 * Keeps the state that decides how things look and turns each drawing request into calls on the
 * derived renderer's virtual methods. The setters store values, and TriangleState, SpriteBlend,
 * MeshLight and WorldViewProjection work out their meaning when a draw needs it. Textures and
 * fonts both start as a Picture, which goes to MakeTexture or, wrapped in a BitmapFont, to
 * AddFontPicture. Text passes from DrawText or DrawTextEx through FontIndex to DrawGlyphs, which
 * hands the device one GlyphCell at a time. A font's place in m_fonts is also its number for the
 * device, so the table and the device's font pictures must grow and shrink together.
 */
#include "drivers/rendercore/RendererBase.h"

#include "drivers/rendercore/RowMatrix.h"
#include "framework/Log.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Mixes the four 8-bit channels separately, so nothing carries into a neighbour. range must not be
// 0, and t must lie in 0..range to keep each result a byte. From 200 to 100 with t = 3 and range =
// 15: 200 + (-100 * 3 / 15) = 180.
uint32_t LerpColor(uint32_t a, uint32_t b, int t, int range)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(ca + (cb - ca) * t / range) << shift;
    }
    return out;
}

} // namespace

// The matrix arrays have no initialisers in the class, so they are filled here. Only the pointer
// to the name is kept, so the string must outlive the renderer.
RendererBase::RendererBase(const char* name) : m_name(name)
{
    rowmatrix::Identity(m_world);
    rowmatrix::Identity(m_view);
    rowmatrix::Identity(m_projection);
    rowmatrix::Identity(m_worldViewProjection);
}

RendererBase::~RendererBase() = default;

void RendererBase::ResetState()
{
    rowmatrix::Identity(m_world);
    rowmatrix::Identity(m_view);
    rowmatrix::Identity(m_projection);
    // The cached product still belongs to the old matrices.
    m_transformDirty = true;
    // Zero first, then the two states whose default is something else.
    std::fill(std::begin(m_states), std::end(m_states), 0u);
    m_states[kRenderStateBackground] = 0xFF000000u;
    // Written straight into the array: the state takes over the present vsync setting instead of
    // changing it through SetVsync.
    m_states[kRenderStateVerticalSync] = IsVsyncEnabled() ? 1 : 0;
    m_blendMode = kBlendOpaque;
    m_currentTexture = nullptr;
    m_hasLight = false;
    m_ambient = 0;
}

void RendererBase::ReleaseShared()
{
    // The device drops its pictures while the fonts they belong to still exist; clearing the table
    // first would reverse that order.
    DropFontPictures();
    m_fonts.Clear();
    m_currentTexture = nullptr;
}

void RendererBase::LeaveFullscreen()
{
    if (m_fullscreen && m_window)
        SetWindowFullscreen(m_window, false);
    // Cleared whatever the window call returned, so a second call does nothing to the window.
    m_fullscreen = false;
}

void RendererBase::ToggleFullscreen()
{
    if (!m_initialised || !m_window)
        return;
    // The flag flips only when the window really switched, so it keeps matching the window. The
    // device reset below runs in either case.
    if (SetWindowFullscreen(m_window, !m_fullscreen))
        m_fullscreen = !m_fullscreen;
    ResetDevice();
}

void RendererBase::SetRenderState(int state, uint32_t value, int)
{
    // state indexes m_states directly, so numbers outside the table are ignored.
    if (state < 0 || state >= kRenderStateCount)
        return;
    m_states[state] = value;
    // This state acts at once as well as being stored; the others wait in the table until they are
    // read.
    if (state == kRenderStateVerticalSync)
        SetVsync(value != 0);
}

// ---- transforms -------------------------------------------------------------

void RendererBase::SetTransform(int kind, const float* matrix)
{
    if (!matrix)
        return;
    float* target = kind == kTransformWorld        ? m_world
                    : kind == kTransformProjection ? m_projection
                    : kind == kTransformView       ? m_view
                                                   : nullptr;
    if (!target)
        return;
    // Copied, so the caller may reuse its array at once. Only the flag is set here, and several
    // changes in a row cost a single recomputation.
    std::memcpy(target, matrix, sizeof(float) * 16);
    m_transformDirty = true;
}

// Fills and returns the caller's array, never a pointer into the renderer. An unknown kind gives
// the identity matrix, and a null out comes back as null.
const float* RendererBase::GetTransform(float* out, int kind)
{
    const float* source = kind == kTransformWorld        ? m_world
                          : kind == kTransformProjection ? m_projection
                          : kind == kTransformView       ? m_view
                                                         : nullptr;
    if (!out)
        return out;
    if (source)
        std::memcpy(out, source, sizeof(float) * 16);
    else
        rowmatrix::Identity(out);
    return out;
}

// Recomputes the product only after a transform has changed. With row vectors the first factor is
// applied first, hence world, view, projection. The returned pointer is to the cached member,
// whose contents change at the first call after a later SetTransform.
const float* RendererBase::WorldViewProjection()
{
    if (m_transformDirty) {
        float wv[16];
        rowmatrix::Multiply(m_world, m_view, wv);
        rowmatrix::Multiply(wv, m_projection, m_worldViewProjection);
        m_transformDirty = false;
    }
    return m_worldViewProjection;
}

int RendererBase::GetWidth()
{
    return m_width;
}

int RendererBase::GetHeight()
{
    return m_height;
}

void RendererBase::ClampClipRect(const int* rect, int out[4]) const
{
    if (!rect) {
        out[0] = out[1] = 0;
        out[2] = m_width;
        out[3] = m_height;
        return;
    }
    // Worked in 64 bits because x + w may exceed an int. On a 640 x 480 surface {-10, 20, 50,
    // 1000} gives edges 0 to 40 and 20 to 480, so out is {0, 20, 40, 460}. Negative sizes count as
    // 0, and using x0 and y0 as lower bounds keeps the resulting sizes from going negative.
    const int64_t x0 = std::clamp<int64_t>(rect[0], 0, m_width), y0 = std::clamp<int64_t>(rect[1], 0, m_height);
    const int64_t x1 = std::clamp<int64_t>(int64_t{rect[0]} + std::max(rect[2], 0), x0, m_width);
    const int64_t y1 = std::clamp<int64_t>(int64_t{rect[1]} + std::max(rect[3], 0), y0, m_height);
    out[0] = static_cast<int>(x0);
    out[1] = static_cast<int>(y0);
    out[2] = static_cast<int>(x1 - x0);
    out[3] = static_cast<int>(y1 - y0);
}

// ---- states -------------------------------------------------------------------

void RendererBase::SetBlendMode(int mode)
{
    m_blendMode = mode;
}

TriangleSettings RendererBase::TriangleState(uint32_t regionFlags) const
{
    TriangleSettings s;
    switch (m_blendMode) {
    case kBlendAlphaTest:
        s.blend = RasterBlend::kAlphaTest;
        break;
    case kBlendAlpha:
    case kBlendAlphaFill:
    case kBlendAlphaSprite:
        s.blend = RasterBlend::kAlpha;
        break;
    case kBlendAdditive:
    case kBlendGlow:
        s.blend = RasterBlend::kAdditive;
        break;
    default:
        s.blend = RasterBlend::kOpaque;
        break;
    }
    // The region's own wish comes after the switch, so it overrides even the additive modes.
    if (regionFlags & kRegionAlphaBlend)
        s.blend = RasterBlend::kAlpha;
    s.depth = m_states[kRenderStateDepthOff] == 0;
    s.bilinearMagnify = m_states[kRenderStateMagnifyFilter] >= 2 || (regionFlags & kRegionSmooth);
    s.bilinearMinify = m_states[kRenderStateMinifyFilter] >= 2 || (regionFlags & kRegionSmooth);
    // Values beyond the last known cull mode fall back to 0.
    s.cull = static_cast<int>(m_states[kRenderStateCull] <= kCullCounterClockwise ? m_states[kRenderStateCull] : 0);
    // Capped before narrowing: 256 would otherwise wrap to 0 and let nearly everything through.
    s.alphaReference = static_cast<uint8_t>(std::min<uint32_t>(m_states[kRenderStateAlphaReference], 255));
    return s;
}

RasterBlend RendererBase::SpriteBlend(uint32_t regionFlags) const
{
    const bool additive = m_blendMode == kBlendAdditive || m_blendMode == kBlendGlow;
    if (!(regionFlags & kRegionAlphaBlend) && additive)
        return RasterBlend::kAdditive;
    return RasterBlend::kAlpha;
}

// ---- light ----------------------------------------------------------------------

void RendererBase::SetLight(int index, const Light* light)
{
    // There is one light slot; calls for other indices leave it as it was.
    if (index != 0)
        return;
    if (!light) {
        m_hasLight = false;
        return;
    }
    m_light = *light;
    m_hasLight = true;
}

void RendererBase::SetAmbient(const int32_t* ambient)
{
    // The colour is the second int, so a non-null array needs at least two.
    m_ambient = ambient ? static_cast<uint32_t>(ambient[1]) : 0;
}

// Fills in the ambient and light terms even when lit comes out false, so a caller has to test lit
// before using them.
MeshLighting RendererBase::MeshLight(uint32_t vertexFormat) const
{
    MeshLighting out;
    out.lit =
        (vertexFormat & kVertexNormal) && m_states[kRenderStateLightingOff] == 0 && (m_hasLight || m_ambient != 0);
    out.specular = out.lit && m_hasLight && (vertexFormat & kVertexSpecular);
    for (int i = 0; i < 3; ++i) {
        // Shifts 16, 8 and 0, so index 0 is red, 1 green and 2 blue.
        const int shift = 16 - 8 * i;
        // The two ambient colours add without a cap, so the sum can pass 1.
        out.ambient[i] = Channel(m_ambient, shift) + (m_hasLight ? Channel(m_light.ambient, shift) : 0.0f);
        if (m_hasLight) {
            out.diffuse[i] = Channel(m_light.diffuse, shift);
            out.highlight[i] = Channel(m_light.specular, shift);
        }
    }
    if (m_hasLight) {
        const float* d = m_light.direction;
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The stored direction is the way the light travels, so it is negated to point back at the
        // light. A zero direction cannot be normalised and leaves the default toLight.
        if (len > 0)
            for (int i = 0; i < 3; ++i)
                out.toLight[i] = -d[i] / len;
        // For row vectors the third column of the view matrix is the viewing axis in world space;
        // negated it points back towards the eye. One axis serves the whole mesh. With an identity
        // view and toLight (0, 0, -1), the sum is (0, 0, -2) and half becomes (0, 0, -1).
        const float toEye[3] = {-m_view[2], -m_view[6], -m_view[10]};
        float hl = 0;
        for (int i = 0; i < 3; ++i) {
            out.half[i] = out.toLight[i] + toEye[i];
            hl += out.half[i] * out.half[i];
        }
        hl = std::sqrt(hl);
        // A light shining straight against the viewing axis makes the sum zero; half then stays
        // zero instead of being divided by 0.
        if (hl > 0)
            for (int i = 0; i < 3; ++i)
                out.half[i] /= hl;
    }
    return out;
}

void RendererBase::WarnSkippedFaces(size_t skipped) const
{
    LogWarning("%s::CreateMesh %zu faces name missing vertices", m_name, skipped);
}

// ---- textures -------------------------------------------------------------------

Texture* RendererBase::LoadTexture(const char* path, int, uint32_t colourKey)
{
    // Asked before the file is read, so no picture is decoded that could not become a texture.
    if (!path || !DeviceReady())
        return nullptr;
    Picture picture;
    if (!LoadPicture(m_environment, path, colourKey, picture, m_name))
        return nullptr;
    return MakeTexture(std::move(picture));
}

Texture* RendererBase::CreateTextureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey)
{
    Picture picture;
    if (!PictureFromImage(image, alpha, colourKey, picture, m_name))
        return nullptr;
    return MakeTexture(std::move(picture));
}

void RendererBase::SetTexture(Texture* texture, int)
{
    // A handle the renderer does not know becomes null, so later colour quads are drawn without a
    // texture.
    m_currentTexture = FindTexture(texture);
}

// ---- quads --------------------------------------------------------------------------

void RendererBase::DrawColorQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t colour,
                                 int, int, int)
{
    if (!m_initialised || !p0 || !p1 || !p2 || !p3)
        return;
    const float* corners[4] = {p0, p1, p2, p3};
    // The corners run in rows, p0 p1 above p2 p3, not around the edge. Passing them in a circle
    // would twist the quad.
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    DrawQuadCorners(corners, uv, colour, m_currentTexture, 0);
}

void RendererBase::DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3,
                            const TextureRegion* region, uint32_t colour, int, int, int, int)
{
    if (!m_initialised || !p0 || !p1 || !p2 || !p3)
        return;
    const float* corners[4] = {p0, p1, p2, p3};
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    uint32_t flags = 0;
    // The texture comes from the region alone: without a region the quad is untextured, whatever
    // SetTexture chose.
    Texture* texture = nullptr;
    if (region) {
        texture = FindTexture(region->texture);
        u0 = region->umin;
        u1 = region->umax;
        v0 = region->vmin;
        v1 = region->vmax;
        flags = region->flags;
    }
    // Mirroring swaps texture coordinates and leaves the corners alone, so the winding that
    // culling looks at does not change.
    if (flags & kRegionMirrorX)
        std::swap(u0, u1);
    if (flags & kRegionMirrorY)
        std::swap(v0, v1);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    DrawQuadCorners(corners, uv, colour, texture, flags);
}

SpriteRect RendererBase::SpriteOf(int x, int y, const TextureRegion& region, int w, int h)
{
    SpriteRect sprite;
    sprite.x = x;
    sprite.y = y;
    sprite.width = w == -1 ? region.width : w;
    sprite.height = h == -1 ? region.height : h;
    // Added as floats, so a large x plus width cannot overflow an int. A region at x = 32 of width
    // 16 gives u0 = 32 and u1 = 48, or 48 and 32 when mirrored.
    sprite.u0 = static_cast<float>(region.x);
    sprite.u1 = static_cast<float>(region.x) + static_cast<float>(region.width);
    sprite.v0 = static_cast<float>(region.y);
    sprite.v1 = static_cast<float>(region.y) + static_cast<float>(region.height);
    if (region.flags & kRegionMirrorX)
        std::swap(sprite.u0, sprite.u1);
    if (region.flags & kRegionMirrorY)
        std::swap(sprite.v0, sprite.v1);
    return sprite;
}

void RendererBase::FillRectEx(int x, int y, int w, int h, int, int, int, int, int, int, int, int, uint32_t colour, int,
                              int, int, int)
{
    FillRect(x, y, w, h, colour, 0, 0, 0, 0);
}

// ---- fonts and text -------------------------------------------------------------------

IFont* RendererBase::KeepFont(std::unique_ptr<BitmapFont> font)
{
    if (!font)
        return nullptr;
    // The font enters the table first because its position there is the number the device will
    // use. If the device refuses it, removing the last entry keeps later numbers in step. The
    // table owns the font; the caller gets a borrowed pointer.
    BitmapFont* kept = m_fonts.Add(std::move(font));
    if (!AddFontPicture(*kept)) {
        m_fonts.RemoveLast();
        return nullptr;
    }
    return kept;
}

IFont* RendererBase::LoadFont(const char* path, int parameter, uint32_t colour)
{
    if (!path || !DeviceReady())
        return nullptr;
    Picture picture;
    const bool coverage = (parameter & kFontCoverage) != 0;
    // A coverage font's background is black by definition; the key only
    // matters for a picture whose colours are kept.
    if (!LoadPicture(m_environment, path, coverage ? 0 : colour, picture, m_name))
        return nullptr;
    // Has to happen before the picture is moved into the font on the next line.
    if (coverage)
        CoverageToAlpha(picture);
    return KeepFont(BitmapFont::FromPicture(std::move(picture), (parameter & kFontProportional) != 0, path));
}

IFont* RendererBase::LoadFontImage(const char* path, uint32_t colourKey)
{
    if (!path || !DeviceReady())
        return nullptr;
    Picture picture;
    if (!LoadPicture(m_environment, path, colourKey, picture, m_name))
        return nullptr;
    return KeepFont(BitmapFont::FromPicture(std::move(picture), true, path));
}

IFont* RendererBase::CreateDefaultFont()
{
    return KeepFont(BitmapFont::CreateBuiltIn());
}

size_t RendererBase::FontIndex(const IFont* font) const
{
    size_t index = 0;
    for (const auto& f : m_fonts) {
        // Compares addresses without reading through font, so null or an unknown handle just ends
        // in SIZE_MAX.
        if (static_cast<const IFont*>(f.get()) == font)
            return index;
        ++index;
    }
    return SIZE_MAX;
}

void RendererBase::DrawGlyphs(size_t index, int x, int y, const std::string& text, uint32_t top, uint32_t bottom)
{
    // The table counts from 1, FontIndex from 0.
    BitmapFont& font = *m_fonts.At(static_cast<int>(index) + 1);
    const RasterBlend blend = SpriteBlend(0);
    // The pen moves in 64 bits, so that text placed anywhere in the int
    // range cannot overflow it, and stops drawing a line once it has passed
    // the surface's right edge (the pen only moves right within a line).
    const int64_t right = m_width, below = m_height;
    int64_t penX = x, penY = y;
    const int cellW = font.CellWidth(), cellH = font.CellHeight();
    for (unsigned char c : text) {
        if (c == '\n') {
            penX = x;
            penY += cellH;
            // Lines only go down, so nothing after this point can be visible.
            if (penY >= below)
                break;
            continue;
        }
        // Skips the character but keeps reading, since a later newline may bring the pen back into
        // view.
        if (penX >= right || penY >= below)
            continue;
        int gx, gy;
        // A cell wholly left of or above the surface is not drawn, but the pen still advances
        // below. Together with the test above this also ensures that penX and penY fit an int when
        // cast.
        if (c != ' ' && font.GlyphOrigin(c, &gx, &gy) && penX + cellW > 0 && penY + cellH > 0) {
            GlyphCell cell;
            cell.x = static_cast<int>(penX);
            cell.y = static_cast<int>(penY);
            cell.width = cellW;
            cell.height = cellH;
            cell.u = gx;
            cell.v = gy;
            cell.colour = top;
            if (top == bottom) {
                DrawGlyphCell(index, cell, blend);
            } else {
                // One texel row at a time, shaded from top to bottom.
                for (int row = 0; row < cellH; ++row) {
                    cell.y = static_cast<int>(penY + row);
                    cell.height = 1;
                    cell.v = gy + row;
                    // The last row must reach the bottom colour, hence cellH - 1: with 16 rows,
                    // row 0 is top and row 15 is bottom. The max avoids dividing by 0 for a
                    // one-row cell.
                    cell.colour = LerpColor(top, bottom, row, std::max(1, cellH - 1));
                    DrawGlyphCell(index, cell, blend);
                }
            }
        }
        penX += font.Advance(c) + font.CharSpacing();
    }
}

void RendererBase::DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int)
{
    const size_t index = FontIndex(font);
    if (!m_initialised || index == SIZE_MAX || !text)
        return;
    DrawGlyphs(index, x, y, *text, colour, colour);
}

void RendererBase::DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t topColour,
                              uint32_t bottomColour, uint32_t outlineColour, int, int, int, int)
{
    const size_t index = FontIndex(font);
    if (!m_initialised || index == SIZE_MAX || !text)
        return;
    // An outline colour with alpha 0 means no outline. Otherwise the text is drawn four times, one
    // pixel off to each side, before the real text so that it ends up underneath.
    if (outlineColour >> 24) {
        static const int kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        // Stops at the ends of the int range, where x + 1 or x - 1 would overflow.
        auto moved = [](int v, int by) {
            return static_cast<int>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
        };
        for (const auto& o : kOffsets)
            DrawGlyphs(index, moved(x, o[0]), moved(y, o[1]), *text, outlineColour, outlineColour);
    }
    DrawGlyphs(index, x, y, *text, topColour, bottomColour);
}
