/*
 * Draws meshes, quads, sprites, rectangles and text in software through the rasterizer m_raster.
 * Callers work in surface pixels, m_width by m_height, while the raster may have another size:
 * FitRaster chooses it, and RasterX and RasterY convert positions. Init must succeed first;
 * BeginFrame then picks up console changes, the draw calls hand over work, and Present flushes it
 * and copies the picture to m_presented, from which ResetDevice and SaveScreenshot read. Drawing
 * may be recorded and run later, so pixels are read only after a Flush, and textures and meshes
 * must outlive the work that uses them.
 */
#include "drivers/gfxdrv/GfxDriver.h"

#include "framework/Log.h"
#include "framework/plugins/ConsoleVariable.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <xmmintrin.h>

namespace {

// Multiplies the row vector (p, 1) by the matrix, whose translation sits in m[12] to m[14]: a pure
// shift by (5, 0, 0) takes (1, 2, 3) to (6, 2, 3) with w = 1. The result is not divided by w here.
RasterVertex Transform(const float* m, const float* p)
{
    RasterVertex v;
    v.x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    v.y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    v.z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    v.w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    return v;
}

// Unpacks 0xAARRGGBB into floats from 0 to 255, the range DrawMesh uses too: 0x80FF0000 gives a =
// 128 and r = 255.
void SetColor(RasterVertex& v, uint32_t argb)
{
    v.a = static_cast<float>(argb >> 24);
    v.r = static_cast<float>((argb >> 16) & 0xFF);
    v.g = static_cast<float>((argb >> 8) & 0xFF);
    v.b = static_cast<float>(argb & 0xFF);
}

// The render scale the console variable asks for: "auto" or a whole
// number; `otherwise` when it is missing or neither.
int ConsoleScale(IEnvironment* environment, const char* name, int otherwise)
{
    // Tells only "auto" from everything else. Numbers are read by ConsoleNumber, which receives
    // this result as its fallback in BeginFrame.
    const std::string* value = FindConsoleVariable(environment, name);
    if (value && *value == "auto")
        return GfxDriver::kAutoScale;
    return otherwise;
}

// a * b / c rounded towards minus infinity, saturated to the int range.
int MulDivFloor(int64_t a, int64_t b, int64_t c)
{
    const int64_t product = a * b;
    // Integer division drops the fraction towards zero, so an inexact negative result is lowered
    // by one: -9 / 2 gives -4 and becomes -5. Positions left of or above the origin then round the
    // same way as those inside the surface.
    int64_t quotient = product / c;
    if ((product % c != 0) && ((product < 0) != (c < 0)))
        --quotient;
    return static_cast<int>(std::clamp<int64_t>(quotient, INT_MIN, INT_MAX));
}

// The console variable `name` as a whole number, or `otherwise` when it is
// missing or not a number.
int ConsoleNumber(IEnvironment* environment, const char* name, int otherwise)
{
    const std::string* value = FindConsoleVariable(environment, name);
    // Nine digits fit an int, ten might not. A sign or a space also fails the digit test below, so
    // "-1" yields the fallback.
    if (!value || value->empty() || value->size() > 9)
        return otherwise;
    int number = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            return otherwise;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

GfxDriver::GfxDriver() : RendererBase("GfxDriver") {}

GfxDriver::~GfxDriver() = default;

bool GfxDriver::Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment)
{
    // Checked before any member changes, so a refused size leaves the earlier settings as they
    // were.
    if (width <= 0 || height <= 0 || width > kMaxRasterSide || height > kMaxRasterSide) {
        LogError("GfxDriver::Init cannot draw %d x %d", width, height);
        return false;
    }
    m_width = width;
    m_height = height;
    m_window = window;
    // The clip is x, y, width and height in surface pixels. It has to be set before FitRaster,
    // which applies it to the raster.
    m_clip[0] = m_clip[1] = 0;
    m_clip[2] = width;
    m_clip[3] = height;
    // Passing true forces a resize even if the raster already has the wanted size. When the scaled
    // raster cannot be had, the plain surface size is tried before giving up.
    if (!FitRaster(true) && !m_raster.Resize(width, height)) {
        LogError("GfxDriver::Init cannot draw %d x %d", width, height);
        return false;
    }
    m_environment = environment;
    m_raster.SetThreads(m_threads);
    ResetState();
    m_presented.clear();
    m_fullscreen = m_window ? IsWindowFullscreen(m_window) : false;
    m_initialised = true;
    Log("GfxDriver: software renderer %d x %d", width, height);
    return true;
}

void GfxDriver::Shutdown()
{
    LeaveFullscreen();
    // The threads end with the renderer, after drawing what was recorded,
    // which may read the textures and meshes.
    m_raster.SetThreads(1);
    ReleaseShared();
    m_textures.Clear();
    m_meshes.Clear();
    m_presented.clear();
    m_initialised = false;
    m_window = nullptr;
    m_environment = nullptr;
}

void GfxDriver::ResetDevice()
{
    // The drawing surface keeps its size; the platform scales it into the
    // resized window, so only the picture needs showing again.
    if (m_initialised && m_window && !m_presented.empty())
        PresentFrame(m_window, m_presented.data(), m_raster.Width(), m_raster.Height(), m_raster.Width());
}

bool GfxDriver::BeginFrame()
{
    if (!m_initialised)
        return false;
    // Finishes the recorded drawing before the raster may change its size or its threads below.
    m_raster.Flush();
    // A number wins, then "auto", then the present scale, so a missing variable changes nothing.
    const int scale =
        ConsoleNumber(m_environment, kScaleVariable, ConsoleScale(m_environment, kScaleVariable, m_scale));
    const int rasterWidth = m_raster.Width(), rasterHeight = m_raster.Height();
    // A number out of range comes here every frame; SetScale clamps it and finds nothing to
    // change. In automatic mode the size is checked every frame instead, to follow the window.
    if (scale != m_scale)
        SetScale(scale);
    else if (m_scale == kAutoScale)
        FitRaster();
    if (m_raster.Width() != rasterWidth || m_raster.Height() != rasterHeight)
        Log("GfxDriver: drawing at %d x %d", m_raster.Width(), m_raster.Height());
    const int threads = ConsoleNumber(m_environment, kThreadsVariable, m_threads);
    if (threads != m_threads) {
        SetThreads(threads);
        Log("GfxDriver: %d drawing thread(s)", m_threads);
    }
    return true;
}

void GfxDriver::EndFrame()
{
    m_raster.Flush();
}

// Returns true only when the scale really changed. Before Init the value is merely kept, and
// Init's FitRaster applies it.
bool GfxDriver::SetScale(int scale)
{
    scale = scale == kAutoScale ? kAutoScale : std::clamp(scale, 1, kMaxScale);
    if (scale == m_scale)
        return false;
    // Put back if the raster cannot be resized, so that m_scale keeps describing the raster in
    // use.
    const int previous = m_scale;
    m_scale = scale;
    if (m_initialised && !FitRaster()) {
        m_scale = previous;
        return false;
    }
    return true;
}

// True means the raster has the wanted size, not that it changed, which is why BeginFrame compares
// the sizes itself. Unless `always` is set, an unchanged size returns early and keeps the picture
// last presented.
bool GfxDriver::FitRaster(bool always)
{
    if (m_width <= 0 || m_height <= 0)
        return false;
    int64_t width = m_width, height = m_height;
    if (m_scale != kAutoScale) {
        width *= m_scale;
        height *= m_scale;
    } else {
        int shownWidth = m_shownWidth, shownHeight = m_shownHeight;
#ifndef _WIN32
        // On Windows a frame of another size becomes the surface, pointer
        // positions included, so frames stay the surface's size there and
        // GDI stretches them.
        if (m_window)
            GetPresentationSize(m_window, &shownWidth, &shownHeight);
#endif
        // Both sides must exceed the surface; otherwise the raster stays at the surface's size.
        if (shownWidth > m_width && shownHeight > m_height) {
            // The letterbox, within the largest raster drawn.
            const int64_t fit = std::min<int64_t>(
                {int64_t{1} << 16, int64_t{kMaxRasterSide} * 65536 / shownWidth, int64_t{kMaxRasterSide} * 65536 / shownHeight});
            // The factor `fit` is in 65536ths and at most 1. If kMaxRasterSide were 4096, a shown
            // size of 8192 x 4608 would give 32768, one half, and a raster of 4096 x 2304. The
            // surface's own size is the lower bound.
            width = std::max<int64_t>(m_width, shownWidth * fit >> 16);
            height = std::max<int64_t>(m_height, shownHeight * fit >> 16);
        }
    }
    if (!always && width == m_raster.Width() && height == m_raster.Height())
        return true;
    if (!m_raster.Resize(static_cast<int>(width), static_cast<int>(height)))
        return false;
    // The kept picture has the old size, while ResetDevice and SaveScreenshot read it with the
    // raster's present width, so it must not survive a resize.
    m_presented.clear();
    // The clip rectangle in surface pixels, drawn at the new size.
    SetClipRect(m_clip);
    return true;
}

void GfxDriver::SetShownSize(int width, int height)
{
    // Negative sizes become 0, which FitRaster treats as not larger than the surface.
    m_shownWidth = std::max(width, 0);
    m_shownHeight = std::max(height, 0);
    if (m_initialised && m_scale == kAutoScale)
        FitRaster();
}

// Scales a surface position, rounding down: with a surface 640 wide and a raster 960 wide, 3
// becomes 4 (from 4.5). The parameter has 64 bits so that callers can pass the sum of a position
// and a width that would overflow an int.
int GfxDriver::RasterX(int64_t x) const
{
    return m_raster.Width() == m_width ? static_cast<int>(std::clamp<int64_t>(x, INT_MIN, INT_MAX))
                                       : MulDivFloor(x, m_raster.Width(), m_width);
}

int GfxDriver::RasterY(int64_t y) const
{
    return m_raster.Height() == m_height ? static_cast<int>(std::clamp<int64_t>(y, INT_MIN, INT_MAX))
                                         : MulDivFloor(y, m_raster.Height(), m_height);
}

void GfxDriver::SetThreads(int count)
{
    m_threads = std::clamp(count, 1, Rasterizer::kMaxThreads);
    m_raster.SetThreads(m_threads);
}

void GfxDriver::Present(int, int)
{
    if (!m_initialised)
        return;
    m_raster.Flush();
    // The copy keeps the finished picture while the next frame draws over the raster. It is made
    // without a window too, so that a screenshot can still use it.
    m_presented.assign(m_raster.Pixels(),
                       m_raster.Pixels() + static_cast<size_t>(m_raster.Width()) * m_raster.Height());
    if (m_window)
        PresentFrame(m_window, m_presented.data(), m_raster.Width(), m_raster.Height(), m_raster.Width());
}

void GfxDriver::SetClipRect(const int* rect)
{
    // Clamped to the surface first, so that scaling cannot overflow.
    int clip[4];
    ClampClipRect(rect, clip);
    // m_clip stays in surface pixels, so FitRaster can apply it again after a resize. It passes
    // m_clip itself as `rect`, which works because the values go through the local array.
    std::copy(clip, clip + 4, m_clip);
    // Both edges are scaled and then subtracted, rather than the width being scaled, so rectangles
    // that touch on the surface also touch in the raster. At 1.5 times, x = 0 with width 1 covers
    // 0 to 1, and x = 1 with width 1 covers 1 to 3.
    const int x0 = RasterX(clip[0]), y0 = RasterY(clip[1]);
    m_raster.SetClipRect(x0, y0, RasterX(int64_t{clip[0]} + clip[2]) - x0, RasterY(int64_t{clip[1]} + clip[3]) - y0);
}

void GfxDriver::GetClipRect(int* out)
{
    if (!out)
        return;
    std::copy(m_clip, m_clip + 4, out);
}

void GfxDriver::Clear(int colour, int depth)
{
    if (!m_initialised)
        return;
    m_raster.Clear(colour != 0, m_states[kRenderStateBackground], depth != 0);
}

// ---- textures ---------------------------------------------------------------

Texture* GfxDriver::MakeTexture(Picture picture)
{
    auto texture = std::make_unique<GfxTexture>();
    // Describes the texture while `picture` is still whole; its pixels are moved out below.
    DescribeTexture(*texture, GfxTexture::kTag, picture);
    texture->raster.width = picture.width;
    texture->raster.height = picture.height;
    texture->raster.pixels = std::move(picture.pixels);
    texture->raster.Prepare();
    return m_textures.Add(std::move(texture));
}

Texture* GfxDriver::FindTexture(const Texture* texture) const
{
    return m_textures.Find(texture);
}

// ---- light and meshes -------------------------------------------------------

int GfxDriver::CreateMesh(const MeshData* mesh, uint32_t vertexFormat)
{
    // 0 stands for "no mesh created".
    if (!m_initialised || !mesh)
        return 0;
    auto out = std::make_unique<Mesh>();
    out->format = vertexFormat;
    out->indices.reserve(mesh->faces.size() * 3);
    // Corners that agree in every field are lit and projected once.
    using Corner = std::array<float, Mesh::kColumns>;
    std::vector<Corner> corners;
    // The key is the raw bytes of a corner, and the value is its index in `corners`. Comparing
    // bytes keeps 0.0 and -0.0 apart, which costs a duplicate corner but does not change the
    // picture.
    std::unordered_map<std::string, uint32_t> seen;
    ForEachMeshCorner(*mesh, vertexFormat, [&](const MeshVertex& v, const MeshFace& face, int k, uint32_t colour) {
        // The order of these values must match the column numbers in Mesh (kX, kNormalX, kRed, kU
        // and so on), because the columns are filled by position.
        const Corner c = {v.x,
                          v.y,
                          v.z,
                          face.normal[k][0],
                          face.normal[k][1],
                          face.normal[k][2],
                          static_cast<float>((colour >> 16) & 0xFF),
                          static_cast<float>((colour >> 8) & 0xFF),
                          static_cast<float>(colour & 0xFF),
                          static_cast<float>(colour >> 24),
                          face.u[k],
                          face.v[k]};
        // emplace inserts only an unseen corner, under the index it is about to get, and otherwise
        // returns the earlier entry. Corners A B C, A C D give the indices 0 1 2, 0 2 3 and four
        // stored corners.
        auto found = seen.emplace(std::string(reinterpret_cast<const char*>(c.data()), sizeof(c)),
                                  static_cast<uint32_t>(corners.size()));
        if (found.second)
            corners.push_back(c);
        out->indices.push_back(found.first->second);
    });
    out->count = corners.size();
    // Rounded up to a multiple of four, so 5 corners take 8 places. The zeros in the spare places
    // let DrawMesh load four values at a time without running into the next column or past the
    // end.
    out->stride = (out->count + 3) & ~static_cast<size_t>(3);
    out->columns.assign(out->stride * Mesh::kColumns, 0.0f);
    // Stores the corners by column: value k of corner i lies at k * stride + i, so four
    // neighbouring corners load into one register.
    for (size_t i = 0; i < out->count; ++i)
        for (int k = 0; k < Mesh::kColumns; ++k)
            out->columns[k * out->stride + i] = corners[i][k];
    m_meshes.Add(std::move(out));
    return m_meshes.LastHandle();
}

// Projects and lights each stored corner once, then passes the vertices and the mesh's index list
// to the rasterizer. An unknown handle draws nothing.
void GfxDriver::DrawMesh(int handle, int, int)
{
    const Mesh* found = m_meshes.At(handle);
    if (!m_initialised || !found)
        return;
    const Mesh& mesh = *found;
    const float* m = WorldViewProjection();
    const MeshLighting light = MeshLight(mesh.format);
    const bool lit = light.lit, specular = light.specular;
    const RasterTexture* texture = (mesh.format & kVertexTexture) && m_currentTexture
                                       ? &static_cast<GfxTexture*>(m_currentTexture)->raster
                                       : nullptr;
    RasterState state = TriangleRasterState(texture, 0);
    const float* amb = light.ambient;
    const float* dif = light.diffuse;
    const float* l = light.toLight;
    const float* h = light.half;
    float highlight[3];
    // Brought to the 0 to 255 range of the vertex colours it is added to.
    for (int j = 0; j < 3; ++j)
        highlight[j] = 255.0f * light.highlight[j];

    // Four corners at a time; every lane computes what the one-corner
    // formulas would: position = p x M, colour = c x (ambient + diffuse x
    // N.L) + specular x (N.H)^16, clamped to 255.
    auto splat = [](float f) { return _mm_set1_ps(f); };
    const __m128 zero = _mm_setzero_ps(), limit = splat(255.0f);
    const float* world = World();
    // Only the 3 x 3 part of the world matrix is used, because normals are directions and must not
    // be shifted by its translation.
    const __m128 r00 = splat(world[0]), r01 = splat(world[1]), r02 = splat(world[2]);
    const __m128 r10 = splat(world[4]), r11 = splat(world[5]), r12 = splat(world[6]);
    const __m128 r20 = splat(world[8]), r21 = splat(world[9]), r22 = splat(world[10]);
    const __m128 l0 = splat(l[0]), l1 = splat(l[1]), l2 = splat(l[2]);
    const __m128 h0 = splat(h[0]), h1 = splat(h[1]), h2 = splat(h[2]);
    const size_t count = mesh.count;
    // Positions and colours in two passes, each with its constants in
    // registers.
    // Everything the loops read is loaded before them: the vertices they
    // write could otherwise alias it and force a reload every time.
    __m128 matrix[16];
    for (int k = 0; k < 16; ++k)
        matrix[k] = splat(m[k]);
    const float* column[Mesh::kColumns];
    for (int c = 0; c < Mesh::kColumns; ++c)
        column[c] = mesh.Column(c);
    // Room for `stride` vertices, not `count`: the loops write whole groups of four, so a mesh of
    // 5 corners writes 8.
    RasterVertex* vertices = m_raster.CornerSpace(mesh.stride);
    const __m128 ambient[3] = {splat(amb[0]), splat(amb[1]), splat(amb[2])};
    const __m128 diffuse[3] = {splat(dif[0]), splat(dif[1]), splat(dif[2])};
    const __m128 shine[3] = {splat(highlight[0]), splat(highlight[1]), splat(highlight[2])};
    for (size_t i = 0; i < count; i += 4) {
        const __m128 px = _mm_loadu_ps(column[Mesh::kX] + i), py = _mm_loadu_ps(column[Mesh::kY] + i);
        const __m128 pz = _mm_loadu_ps(column[Mesh::kZ] + i);
        __m128 position[4];
        for (int k = 0; k < 4; ++k)
            position[k] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, matrix[k]), _mm_mul_ps(py, matrix[4 + k])),
                                                _mm_mul_ps(pz, matrix[8 + k])),
                                     matrix[12 + k]);
        // Before this, each register holds one coordinate of four corners; afterwards each holds
        // x, y, z and w of one corner. The store writes four floats from x on, so those fields
        // must stay adjacent and in this order in RasterVertex.
        _MM_TRANSPOSE4_PS(position[0], position[1], position[2], position[3]);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(&vertices[i + k].x, position[k]);
    }
    for (size_t i = 0; i < count; i += 4) {
        __m128 colour[4] = {_mm_loadu_ps(column[Mesh::kRed] + i), _mm_loadu_ps(column[Mesh::kGreen] + i),
                            _mm_loadu_ps(column[Mesh::kBlue] + i), _mm_loadu_ps(column[Mesh::kAlpha] + i)};
        if (lit) {
            const __m128 n0 = _mm_loadu_ps(column[Mesh::kNormalX] + i);
            const __m128 n1 = _mm_loadu_ps(column[Mesh::kNormalY] + i);
            const __m128 n2 = _mm_loadu_ps(column[Mesh::kNormalZ] + i);
            const __m128 nx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, r00), _mm_mul_ps(n1, r10)), _mm_mul_ps(n2, r20));
            const __m128 ny = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, r01), _mm_mul_ps(n1, r11)), _mm_mul_ps(n2, r21));
            const __m128 nz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, r02), _mm_mul_ps(n1, r12)), _mm_mul_ps(n2, r22));
            const __m128 nn = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
            // A mask of the corners whose normal has a length. The others, the padding included,
            // divide by 1 instead of 0, and the mask then clears their light terms.
            const __m128 has = _mm_cmpgt_ps(nn, zero);
            const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f),
                                          _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(has, nn), _mm_andnot_ps(has, splat(1.0f)))));
            const __m128 dl = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, l0), _mm_mul_ps(ny, l1)), _mm_mul_ps(nz, l2));
            const __m128 dh = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, h0), _mm_mul_ps(ny, h1)), _mm_mul_ps(nz, h2));
            // Surfaces turned away from the light have a negative product, which is raised to 0 so
            // that they keep the ambient part only.
            const __m128 ndotl = _mm_and_ps(has, _mm_max_ps(_mm_mul_ps(dl, inv), zero));
            __m128 s = zero;
            if (specular) {
                const __m128 ndoth = _mm_and_ps(has, _mm_max_ps(_mm_mul_ps(dh, inv), zero));
                // Four squarings make the 16th power: 0.9 becomes 0.81, 0.656, 0.430 and finally
                // about 0.185.
                const __m128 p2 = _mm_mul_ps(ndoth, ndoth), p4 = _mm_mul_ps(p2, p2), p8 = _mm_mul_ps(p4, p4);
                // A corner that gets no direct light gets no highlight either, even if its normal
                // lies close to the half vector.
                s = _mm_and_ps(_mm_cmpgt_ps(ndotl, zero), _mm_mul_ps(p8, p8));
            }
            // Red, green and blue only; alpha stays the mesh's own. A red of 200 with ambient 0.2,
            // diffuse 0.8 and N.L 0.5 gives 200 x 0.6 = 120 before any highlight.
            for (int j = 0; j < 3; ++j) {
                const __m128 value =
                    _mm_add_ps(_mm_mul_ps(colour[j], _mm_add_ps(ambient[j], _mm_mul_ps(diffuse[j], ndotl))),
                               _mm_mul_ps(shine[j], s));
                colour[j] = _mm_min_ps(value, limit);
            }
        }
        // Turns four registers of one channel each into r, g, b, a for each corner. As with the
        // position, these four fields must be adjacent in RasterVertex.
        _MM_TRANSPOSE4_PS(colour[0], colour[1], colour[2], colour[3]);
        for (int k = 0; k < 4; ++k) {
            RasterVertex& out = vertices[i + k];
            _mm_storeu_ps(&out.r, colour[k]);
            out.u = column[Mesh::kU][i + k];
            out.v = column[Mesh::kV][i + k];
        }
    }
    // A mesh's indices stay as they are until the renderer shuts down (which
    // draws what was recorded first).
    m_raster.DrawTriangles(vertices, count, mesh.indices.data(), mesh.indices.size(), state, true);
}

// ---- quads, sprites, rectangles ---------------------------------------------

RasterState GfxDriver::TriangleRasterState(const RasterTexture* texture, uint32_t regionFlags) const
{
    const TriangleSettings settings = TriangleState(regionFlags);
    RasterState s;
    s.texture = texture;
    s.blend = settings.blend;
    // One setting drives both, so triangles drawn without the depth test leave no depth behind
    // either.
    s.depthTest = s.depthWrite = settings.depth;
    s.bilinearMagnify = settings.bilinearMagnify;
    s.bilinearMinify = settings.bilinearMinify;
    s.cull = settings.cull;
    s.alphaReference = settings.alphaReference;
    return s;
}

void GfxDriver::DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour, Texture* texture,
                                uint32_t regionFlags)
{
    const float* m = WorldViewProjection();
    RasterVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = Transform(m, corners[i]);
        SetColor(v[i], colour);
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
    // The cast is unchecked: a non-null texture must be a GfxTexture, such as MakeTexture creates.
    const RasterState state =
        TriangleRasterState(texture ? &static_cast<GfxTexture*>(texture)->raster : nullptr, regionFlags);
    // The corners come in strip order, and the two triangles share the edge from 1 to 2. The
    // second is listed as 1, 3, 2 so that it winds the same way as the first; otherwise culling
    // could drop half of the quad.
    m_raster.DrawTriangle(v[0], v[1], v[2], state);
    m_raster.DrawTriangle(v[1], v[3], v[2], state);
}

void GfxDriver::DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int, int)
{
    if (!m_initialised || !region)
        return;
    // Looked up rather than used directly, so a region whose texture is not in m_textures draws
    // nothing.
    GfxTexture* texture = m_textures.Find(region->texture);
    if (!texture)
        return;
    const SpriteRect rect = SpriteOf(x, y, *region, w, h);
    RasterSprite sprite;
    sprite.x = rect.x;
    sprite.y = rect.y;
    sprite.width = rect.width;
    sprite.height = rect.height;
    sprite.u0 = rect.u0;
    sprite.u1 = rect.u1;
    sprite.v0 = rect.v0;
    sprite.v1 = rect.v1;
    sprite.tint = colour;
    RasterState state = TriangleRasterState(&texture->raster, region->flags);
    // Sprites have their own blending rule; the other settings are those of triangles with the
    // same flags.
    state.blend = SpriteBlend(region->flags);
    PutSprite(sprite, state);
}

// Converts a sprite from surface to raster pixels. DrawSprite and DrawGlyphCell both end here, so
// pictures and text scale alike.
void GfxDriver::PutSprite(RasterSprite sprite, RasterState state)
{
    if (m_raster.Width() != m_width || m_raster.Height() != m_height) {
        // A sprite drawn texel for pixel stays unfiltered, as it is at
        // scale 1: each texel becomes a block of pixels.
        if (std::fabs(sprite.u1 - sprite.u0) == static_cast<float>(sprite.width) &&
            std::fabs(sprite.v1 - sprite.v0) == static_cast<float>(sprite.height))
            state.bilinearMagnify = state.bilinearMinify = false;
        // Comes after the texel test above, which needs the size in surface pixels. The size is
        // the distance between scaled edges, as in SetClipRect: at three times, x = 10 and width
        // 16 give the edges 30 and 78, so 48. sprite.x and sprite.y are replaced last because the
        // far edges are computed from them.
        const int x0 = RasterX(sprite.x), y0 = RasterY(sprite.y);
        sprite.width = RasterX(int64_t{sprite.x} + sprite.width) - x0;
        sprite.height = RasterY(int64_t{sprite.y} + sprite.height) - y0;
        sprite.x = x0;
        sprite.y = y0;
    }
    m_raster.DrawSprite(sprite, state);
}

void GfxDriver::FillRect(int x, int y, int w, int h, uint32_t colour, int, int, int, int)
{
    if (!m_initialised)
        return;
    const TriangleSettings state = TriangleState(0);
    // The far edges are added in 64 bits, since x + w may not fit an int.
    const int x0 = RasterX(x), y0 = RasterY(y);
    m_raster.FillRect(x0, y0, RasterX(int64_t{x} + w) - x0, RasterY(int64_t{y} + h) - y0, colour, state.blend,
                      state.alphaReference);
}

// ---- fonts and text ---------------------------------------------------------

bool GfxDriver::AddFontPicture(const BitmapFont& font)
{
    // Holds its own copy of the sheet's pixels. The order of the calls matters: DrawGlyphCell uses
    // its font number as the index into m_fontPictures.
    RasterTexture picture;
    picture.width = font.Sheet().width;
    picture.height = font.Sheet().height;
    picture.pixels = font.Sheet().pixels;
    m_fontPictures.push_back(std::move(picture));
    return true;
}

void GfxDriver::DropFontPictures()
{
    m_fontPictures.clear();
}

void GfxDriver::DrawGlyphCell(size_t font, const GlyphCell& cell, RasterBlend blend)
{
    // Starts from RasterState's defaults, so the settings in TriangleState do not affect text.
    RasterState state;
    state.texture = &m_fontPictures[font];
    state.blend = blend;
    RasterSprite sprite;
    sprite.x = cell.x;
    sprite.y = cell.y;
    sprite.width = cell.width;
    sprite.height = cell.height;
    // The texel span equals the size of the cell, so PutSprite recognises a glyph as texel for
    // pixel and leaves it unfiltered on a scaled raster.
    sprite.u0 = static_cast<float>(cell.u);
    sprite.v0 = static_cast<float>(cell.v);
    sprite.u1 = static_cast<float>(cell.u + cell.width);
    sprite.v1 = static_cast<float>(cell.v + cell.height);
    sprite.tint = cell.colour;
    PutSprite(sprite, state);
}

// ---- screenshots ------------------------------------------------------------

void GfxDriver::SaveScreenshot(const char* path)
{
    if (!m_initialised || !path)
        return;
    m_raster.Flush();
    // Prefers the picture last presented; before the first Present, or after a resize, the raster
    // as drawn so far is used. Both have the raster's width, so one pitch serves either.
    const uint32_t* pixels = m_presented.empty() ? m_raster.Pixels() : m_presented.data();
    std::vector<uint32_t> shot(static_cast<size_t>(m_width) * m_height);
    // The picture at the surface's size: each pixel the rounded mean of the
    // pixels drawn for it.
    const size_t pitch = static_cast<size_t>(m_raster.Width());
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = &shot[static_cast<size_t>(y) * m_width];
        // The range holds at least one row, and the columns below follow the same rule, so `cells`
        // cannot be 0 in the division. At scale 2, pixel (3, 1) covers columns 6 and 7 of rows 2
        // and 3, four cells.
        const int top = RasterY(y), bottom = std::max(RasterY(y + 1), top + 1);
        for (int x = 0; x < m_width; ++x) {
            const int left = RasterX(x), right = std::max(RasterX(x + 1), left + 1);
            const uint32_t cells = static_cast<uint32_t>((right - left) * (bottom - top));
            uint32_t sum[4] = {};
            for (int py = top; py < bottom; ++py)
                for (int px = left; px < right; ++px) {
                    const uint32_t p = pixels[static_cast<size_t>(py) * pitch + static_cast<size_t>(px)];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFF;
                }
            uint32_t mean = 0;
            // Adding half the divisor rounds to the nearest value: a sum of 10 over 4 cells gives
            // (10 + 2) / 4 = 3. Each channel is summed and rounded by itself, so nothing carries
            // into its neighbour.
            for (int c = 0; c < 4; ++c)
                mean |= ((sum[c] + cells / 2) / cells) << (8 * c);
            row[x] = mean;
        }
    }
    ::SaveScreenshot(m_environment, path, shot.data(), m_width, m_height, m_name);
}
