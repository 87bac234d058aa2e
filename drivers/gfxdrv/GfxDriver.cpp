#include "drivers/gfxdrv/GfxDriver.h"

#include "drivers/PluginPath.h"
#include "drivers/gfxdrv/RowMatrix.h"
#include "framework/IEnvironment.h"
#include "framework/Log.h"
#include "framework/plugins/ConsoleVariable.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <array>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <xmmintrin.h>

#include <xmmintrin.h>

namespace {

using rowmatrix::Identity;
using rowmatrix::Multiply;

RasterVertex Transform(const float* m, const float* p)
{
    RasterVertex v;
    v.x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    v.y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    v.z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
    v.w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    return v;
}

void SetColor(RasterVertex& v, uint32_t argb)
{
    v.a = static_cast<float>(argb >> 24);
    v.r = static_cast<float>((argb >> 16) & 0xFF);
    v.g = static_cast<float>((argb >> 8) & 0xFF);
    v.b = static_cast<float>(argb & 0xFF);
}

float Channel(uint32_t argb, int shift)
{
    return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

uint32_t LerpColor(uint32_t a, uint32_t b, int t, int range)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(ca + (cb - ca) * t / range) << shift;
    }
    return out;
}

CImageLoader* FindImageLoader(IEnvironment* environment)
{
    IService* service = environment ? environment->GetService("ImageLoader") : nullptr;
    if (service)
        return static_cast<CImageLoader*>(service);
    return GetImageLoader();
}

// The console variable `name` as a whole number, or `otherwise` when it is
// missing or not a number.
int ConsoleNumber(IEnvironment* environment, const char* name, int otherwise)
{
    const std::string* value = FindConsoleVariable(environment, name);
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

GfxDriver::GfxDriver()
{
    Identity(m_world);
    Identity(m_view);
    Identity(m_projection);
    Identity(m_worldViewProjection);
}

GfxDriver::~GfxDriver() = default;

bool GfxDriver::Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment)
{
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        !m_raster.Resize(width * m_scale, height * m_scale)) {
        LogError("GfxDriver::Init cannot draw %d x %d", width, height);
        return false;
    }
    m_width = width;
    m_height = height;
    m_window = window;
    m_environment = environment;
    m_raster.SetThreads(m_threads);
    Identity(m_world);
    Identity(m_view);
    Identity(m_projection);
    m_transformDirty = true;
    std::fill(std::begin(m_states), std::end(m_states), 0u);
    m_states[kRenderStateBackground] = 0xFF000000u;
    m_states[kRenderStateVerticalSync] = IsVsyncEnabled() ? 1 : 0;
    m_blendMode = kBlendOpaque;
    m_currentTexture = nullptr;
    m_hasLight = false;
    m_ambient = 0;
    m_presented.clear();
    m_fullscreen = m_window ? IsWindowFullscreen(m_window) : false;
    m_initialised = true;
    Log("GfxDriver: software renderer %d x %d", width, height);
    return true;
}

void GfxDriver::Shutdown()
{
    if (m_fullscreen && m_window)
        SetWindowFullscreen(m_window, false);
    m_fullscreen = false;
    // The threads end with the renderer, after drawing what was recorded,
    // which may read the textures and meshes.
    m_raster.SetThreads(1);
    m_textures.clear();
    m_fonts.clear();
    m_meshes.clear();
    m_currentTexture = nullptr;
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

void GfxDriver::SetTransform(int kind, const float* matrix)
{
    if (!matrix)
        return;
    float* target = kind == 0 ? m_world : kind == 1 ? m_projection : kind == 2 ? m_view : nullptr;
    if (!target)
        return;
    std::memcpy(target, matrix, sizeof(float) * 16);
    m_transformDirty = true;
}

const float* GfxDriver::GetTransform(float* out, int kind)
{
    const float* source = kind == 0 ? m_world : kind == 1 ? m_projection : kind == 2 ? m_view : nullptr;
    if (!out)
        return out;
    if (source)
        std::memcpy(out, source, sizeof(float) * 16);
    else
        Identity(out);
    return out;
}

const float* GfxDriver::WorldViewProjection()
{
    if (m_transformDirty) {
        float wv[16];
        Multiply(m_world, m_view, wv);
        Multiply(wv, m_projection, m_worldViewProjection);
        m_transformDirty = false;
    }
    return m_worldViewProjection;
}

bool GfxDriver::BeginFrame()
{
    if (!m_initialised)
        return false;
    m_raster.Flush();
    const int scale = ConsoleNumber(m_environment, kScaleVariable, m_scale);
    if (scale != m_scale && SetScale(scale))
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

bool GfxDriver::SetScale(int scale)
{
    scale = std::clamp(scale, 1, kMaxScale);
    if (scale == m_scale)
        return false;
    if (m_initialised) {
        if (!m_raster.Resize(m_width * scale, m_height * scale))
            return false;
        m_presented.clear();
    }
    m_scale = scale;
    return true;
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
    m_presented.assign(m_raster.Pixels(),
                       m_raster.Pixels() + static_cast<size_t>(m_raster.Width()) * m_raster.Height());
    if (m_window)
        PresentFrame(m_window, m_presented.data(), m_raster.Width(), m_raster.Height(), m_raster.Width());
}

void GfxDriver::ToggleFullscreen()
{
    if (!m_initialised || !m_window)
        return;
    if (SetWindowFullscreen(m_window, !m_fullscreen))
        m_fullscreen = !m_fullscreen;
    ResetDevice();
}

void GfxDriver::SetRenderState(int state, uint32_t value, int)
{
    if (state < 0 || state >= kRenderStateCount)
        return;
    m_states[state] = value;
    if (state == kRenderStateVerticalSync)
        SetVsync(value != 0);
}

void GfxDriver::SetClipRect(const int* rect)
{
    if (!rect) {
        m_raster.SetClipRect(0, 0, m_raster.Width(), m_raster.Height());
        return;
    }
    // Clamped to the surface first, so that scaling cannot overflow.
    const long long x0 = std::clamp<long long>(rect[0], 0, m_width), y0 = std::clamp<long long>(rect[1], 0, m_height);
    const long long x1 = std::clamp<long long>(static_cast<long long>(rect[0]) + std::max(rect[2], 0), x0, m_width);
    const long long y1 = std::clamp<long long>(static_cast<long long>(rect[1]) + std::max(rect[3], 0), y0, m_height);
    m_raster.SetClipRect(static_cast<int>(x0 * m_scale), static_cast<int>(y0 * m_scale),
                         static_cast<int>((x1 - x0) * m_scale), static_cast<int>((y1 - y0) * m_scale));
}

void GfxDriver::GetClipRect(int* out)
{
    if (!out)
        return;
    m_raster.GetClipRect(out);
    for (int i = 0; i < 4; ++i)
        out[i] /= m_scale;
}

int GfxDriver::GetWidth()
{
    return m_width;
}
int GfxDriver::GetHeight()
{
    return m_height;
}

void GfxDriver::Clear(int colour, int depth)
{
    if (!m_initialised)
        return;
    m_raster.Clear(colour != 0, m_states[kRenderStateBackground], depth != 0);
}

// ---- textures ---------------------------------------------------------------

bool GfxDriver::LoadPicture(const char* path, RasterTexture* out, bool* hasAlpha, uint32_t colourKey, bool useKey)
{
    std::string full = ResolvePluginPath(path);
    CImageLoader* loader = FindImageLoader(m_environment);
    CFormat* handler = loader ? loader->FindFormatFor(full.c_str()) : nullptr;
    if (!handler) {
        LogError("GfxDriver: no picture format reads %s", full.c_str());
        return false;
    }
    ImageFrameList* frames = handler->LoadFrames(full.c_str());
    const CImageData* image = frames ? frames->GetImage(0, 0) : nullptr;
    if (!image) {
        delete frames;
        LogError("GfxDriver: cannot read the picture %s", full.c_str());
        return false;
    }
    bool ok = PictureToRaster(image, frames->GetAlpha(0, 0), useKey ? colourKey : 0, out, hasAlpha);
    delete frames;
    return ok;
}

bool GfxDriver::PictureToRaster(const CImageData* image, const CImageData* alpha, uint32_t colourKey,
                                RasterTexture* raster, bool* hasAlpha)
{
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !image->GetData()) {
        LogError("GfxDriver: empty picture");
        return false;
    }
    CImageData pixels(*image);
    int sourceFormat = image->GetFormat();
    // Some formats reach A8R8G8B8 only through another one.
    bool converted = pixels.ConvertSelfTo(A8R8G8B8) ||
                     (pixels.ConvertSelfTo(X8R8G8B8) && pixels.ConvertSelfTo(A8R8G8B8)) ||
                     (pixels.ConvertSelfTo(X1R5G5B5) && pixels.ConvertSelfTo(A8R8G8B8));
    if (!converted || pixels.GetFormat() != A8R8G8B8) {
        LogError("GfxDriver: pictures of format %d cannot become textures", sourceFormat);
        return false;
    }
    raster->width = pixels.GetWidth();
    raster->height = pixels.GetHeight();
    raster->pixels.resize(static_cast<size_t>(raster->width) * raster->height);
    for (int y = 0; y < raster->height; ++y)
        std::memcpy(&raster->pixels[static_cast<size_t>(y) * raster->width], pixels.GetRow(y), raster->width * 4u);

    *hasAlpha = FormatHasAlpha(sourceFormat);
    if (alpha && alpha->GetWidth() == raster->width && alpha->GetHeight() == raster->height) {
        CImageData coverage(*alpha);
        if (coverage.ConvertSelfTo(A8) && coverage.GetFormat() == A8) {
            for (int y = 0; y < raster->height; ++y) {
                const BYTE* row = coverage.GetRow(y);
                uint32_t* dst = &raster->pixels[static_cast<size_t>(y) * raster->width];
                for (int x = 0; x < raster->width; ++x)
                    dst[x] = (dst[x] & 0x00FFFFFFu) | (uint32_t(row[x]) << 24);
            }
            *hasAlpha = true;
        }
    }
    if (colourKey != 0) {
        uint32_t key = colourKey & 0x00FFFFFFu;
        for (uint32_t& p : raster->pixels)
            if ((p & 0x00FFFFFFu) == key)
                p &= 0x00FFFFFFu;
        *hasAlpha = true;
    }
    return true;
}

Texture* GfxDriver::AddTexture(RasterTexture raster, bool hasAlpha)
{
    auto texture = std::make_unique<GfxTexture>();
    std::memset(static_cast<Texture*>(texture.get()), 0, sizeof(Texture));
    texture->rendererTag = GfxTexture::kTag;
    texture->format = hasAlpha ? A8R8G8B8 : X8R8G8B8;
    texture->width = raster.width;
    texture->height = raster.height;
    texture->raster = std::move(raster);
    texture->raster.Prepare();
    m_textures.push_back(std::move(texture));
    return m_textures.back().get();
}

Texture* GfxDriver::CreateTextureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey)
{
    RasterTexture raster;
    bool hasAlpha = false;
    if (!PictureToRaster(image, alpha, colourKey, &raster, &hasAlpha))
        return nullptr;
    return AddTexture(std::move(raster), hasAlpha);
}

Texture* GfxDriver::LoadTexture(const char* path, int, uint32_t colourKey)
{
    if (!m_initialised || !path)
        return nullptr;
    RasterTexture raster;
    bool hasAlpha = false;
    if (!LoadPicture(path, &raster, &hasAlpha, colourKey, colourKey != 0))
        return nullptr;
    return AddTexture(std::move(raster), hasAlpha);
}

GfxTexture* GfxDriver::FindTexture(const Texture* texture) const
{
    if (!texture)
        return nullptr;
    for (const auto& t : m_textures)
        if (t.get() == texture)
            return t.get();
    return nullptr;
}

void GfxDriver::SetTexture(Texture* texture, int)
{
    m_currentTexture = FindTexture(texture);
}

// ---- light and meshes -------------------------------------------------------

void GfxDriver::SetLight(int index, const Light* light)
{
    if (index != 0)
        return;
    if (!light) {
        m_hasLight = false;
        return;
    }
    m_light = *light;
    m_hasLight = true;
}

void GfxDriver::SetAmbient(const int32_t* ambient)
{
    m_ambient = ambient ? static_cast<uint32_t>(ambient[1]) : 0;
}

int GfxDriver::CreateMesh(const MeshData* mesh, uint32_t vertexFormat)
{
    if (!m_initialised || !mesh)
        return 0;
    Mesh out;
    out.format = vertexFormat;
    out.indices.reserve(mesh->faces.size() * 3);
    // Corners that agree in every field are lit and projected once.
    using Corner = std::array<float, Mesh::kColumns>;
    std::vector<Corner> corners;
    std::unordered_map<std::string, uint32_t> seen;
    size_t skipped = 0;
    for (const MeshFace& face : mesh->faces) {
        bool valid = true;
        for (int k = 0; k < 3; ++k)
            valid &= face.index[k] < mesh->vertices.size();
        if (!valid) {
            ++skipped;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = mesh->vertices[face.index[k]];
            const uint32_t colour = (vertexFormat & kVertexColor) ? face.color[k] : 0xFFFFFFFFu;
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
            auto found = seen.emplace(std::string(reinterpret_cast<const char*>(c.data()), sizeof(c)),
                                      static_cast<uint32_t>(corners.size()));
            if (found.second)
                corners.push_back(c);
            out.indices.push_back(found.first->second);
        }
    }
    if (skipped)
        LogWarning("GfxDriver::CreateMesh %zu faces name missing vertices", skipped);
    out.count = corners.size();
    out.stride = (out.count + 3) & ~static_cast<size_t>(3);
    out.columns.assign(out.stride * Mesh::kColumns, 0.0f);
    for (size_t i = 0; i < out.count; ++i)
        for (int k = 0; k < Mesh::kColumns; ++k)
            out.columns[k * out.stride + i] = corners[i][k];
    m_meshes.push_back(std::move(out));
    return static_cast<int>(m_meshes.size());
}

void GfxDriver::DrawMesh(int handle, int, int)
{
    if (!m_initialised || handle <= 0 || static_cast<size_t>(handle) > m_meshes.size())
        return;
    const Mesh& mesh = m_meshes[handle - 1];
    const float* m = WorldViewProjection();
    bool lit =
        (mesh.format & kVertexNormal) && m_states[kRenderStateLightingOff] == 0 && (m_hasLight || m_ambient != 0);
    bool specular = lit && m_hasLight && (mesh.format & kVertexSpecular);
    const RasterTexture* texture =
        (mesh.format & kVertexTexture) && m_currentTexture ? &m_currentTexture->raster : nullptr;
    RasterState state = TriangleState(texture, 0);

    // Light terms in world space.
    float amb[3], dif[3] = {0, 0, 0}, spe[3] = {0, 0, 0}, l[3] = {0, 0, -1}, h[3] = {0, 0, 1}, highlight[3];
    for (int i = 0; i < 3; ++i) {
        int shift = 16 - 8 * i;
        amb[i] = Channel(m_ambient, shift) + (m_hasLight ? Channel(m_light.ambient, shift) : 0.0f);
        if (m_hasLight) {
            dif[i] = Channel(m_light.diffuse, shift);
            spe[i] = Channel(m_light.specular, shift);
        }
    }
    if (m_hasLight) {
        float len =
            std::sqrt(m_light.direction[0] * m_light.direction[0] + m_light.direction[1] * m_light.direction[1] +
                      m_light.direction[2] * m_light.direction[2]);
        if (len > 0)
            for (int i = 0; i < 3; ++i)
                l[i] = -m_light.direction[i] / len;
        // Half vector between the light and the eye's viewing axis.
        float toEye[3] = {-m_view[2], -m_view[6], -m_view[10]};
        float hl = 0;
        for (int i = 0; i < 3; ++i) {
            h[i] = l[i] + toEye[i];
            hl += h[i] * h[i];
        }
        hl = std::sqrt(hl);
        if (hl > 0)
            for (int i = 0; i < 3; ++i)
                h[i] /= hl;
    }
    for (int j = 0; j < 3; ++j)
        highlight[j] = 255.0f * spe[j];

    // Four corners at a time; every lane computes what the one-corner
    // formulas would: position = p x M, colour = c x (ambient + diffuse x
    // N.L) + specular x (N.H)^16, clamped to 255.
    auto splat = [](float f) { return _mm_set1_ps(f); };
    const __m128 zero = _mm_setzero_ps(), limit = splat(255.0f);
    const __m128 r00 = splat(m_world[0]), r01 = splat(m_world[1]), r02 = splat(m_world[2]);
    const __m128 r10 = splat(m_world[4]), r11 = splat(m_world[5]), r12 = splat(m_world[6]);
    const __m128 r20 = splat(m_world[8]), r21 = splat(m_world[9]), r22 = splat(m_world[10]);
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
            const __m128 has = _mm_cmpgt_ps(nn, zero);
            const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f),
                                          _mm_sqrt_ps(_mm_or_ps(_mm_and_ps(has, nn), _mm_andnot_ps(has, splat(1.0f)))));
            const __m128 dl = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, l0), _mm_mul_ps(ny, l1)), _mm_mul_ps(nz, l2));
            const __m128 dh = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, h0), _mm_mul_ps(ny, h1)), _mm_mul_ps(nz, h2));
            const __m128 ndotl = _mm_and_ps(has, _mm_max_ps(_mm_mul_ps(dl, inv), zero));
            __m128 s = zero;
            if (specular) {
                const __m128 ndoth = _mm_and_ps(has, _mm_max_ps(_mm_mul_ps(dh, inv), zero));
                const __m128 p2 = _mm_mul_ps(ndoth, ndoth), p4 = _mm_mul_ps(p2, p2), p8 = _mm_mul_ps(p4, p4);
                s = _mm_and_ps(_mm_cmpgt_ps(ndotl, zero), _mm_mul_ps(p8, p8));
            }
            for (int j = 0; j < 3; ++j) {
                const __m128 value =
                    _mm_add_ps(_mm_mul_ps(colour[j], _mm_add_ps(ambient[j], _mm_mul_ps(diffuse[j], ndotl))),
                               _mm_mul_ps(shine[j], s));
                colour[j] = _mm_min_ps(value, limit);
            }
        }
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

RasterState GfxDriver::TriangleState(const RasterTexture* texture, uint32_t regionFlags) const
{
    RasterState s;
    s.texture = texture;
    switch (m_blendMode) {
    case kBlendAlphaTest:
        s.blend = RasterBlend::AlphaTest;
        break;
    case kBlendAlpha:
    case kBlendAlphaFill:
    case kBlendAlphaSprite:
        s.blend = RasterBlend::Alpha;
        break;
    case kBlendAdditive:
    case kBlendGlow:
        s.blend = RasterBlend::Additive;
        break;
    default:
        s.blend = RasterBlend::Opaque;
        break;
    }
    if (regionFlags & kRegionAlphaBlend)
        s.blend = RasterBlend::Alpha;
    s.depthTest = s.depthWrite = m_states[kRenderStateDepthOff] == 0;
    s.bilinearMagnify = m_states[kRenderStateMagnifyFilter] >= 2 || (regionFlags & kRegionSmooth);
    s.bilinearMinify = m_states[kRenderStateMinifyFilter] >= 2 || (regionFlags & kRegionSmooth);
    s.cull = static_cast<int>(m_states[kRenderStateCull] <= kCullCounterClockwise ? m_states[kRenderStateCull] : 0);
    s.alphaReference = static_cast<uint8_t>(std::min<uint32_t>(m_states[kRenderStateAlphaReference], 255));
    return s;
}

RasterBlend GfxDriver::SpriteBlend(uint32_t regionFlags) const
{
    const bool additive = m_blendMode == kBlendAdditive || m_blendMode == kBlendGlow;
    if (!(regionFlags & kRegionAlphaBlend) && additive)
        return RasterBlend::Additive;
    return RasterBlend::Alpha;
}

void GfxDriver::DrawQuadCorners(const float* const corners[4], const float uv[4][2], uint32_t colour,
                                const RasterTexture* texture, uint32_t regionFlags)
{
    const float* m = WorldViewProjection();
    RasterVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = Transform(m, corners[i]);
        SetColor(v[i], colour);
        v[i].u = uv[i][0];
        v[i].v = uv[i][1];
    }
    RasterState state = TriangleState(texture, regionFlags);
    m_raster.DrawTriangle(v[0], v[1], v[2], state);
    m_raster.DrawTriangle(v[1], v[3], v[2], state);
}

void GfxDriver::DrawColorQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t colour, int,
                              int, int)
{
    if (!m_initialised || !p0 || !p1 || !p2 || !p3)
        return;
    const float* corners[4] = {p0, p1, p2, p3};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    DrawQuadCorners(corners, uv, colour, m_currentTexture ? &m_currentTexture->raster : nullptr, 0);
}

void GfxDriver::DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3,
                         const TextureRegion* region, uint32_t colour, int, int, int, int)
{
    if (!m_initialised || !p0 || !p1 || !p2 || !p3)
        return;
    const float* corners[4] = {p0, p1, p2, p3};
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    uint32_t flags = 0;
    const RasterTexture* texture = nullptr;
    if (region) {
        GfxTexture* t = FindTexture(region->texture);
        texture = t ? &t->raster : nullptr;
        u0 = region->umin;
        u1 = region->umax;
        v0 = region->vmin;
        v1 = region->vmax;
        flags = region->flags;
    }
    if (flags & kRegionMirrorX)
        std::swap(u0, u1);
    if (flags & kRegionMirrorY)
        std::swap(v0, v1);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    DrawQuadCorners(corners, uv, colour, texture, flags);
}

void GfxDriver::DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int, int)
{
    if (!m_initialised || !region)
        return;
    GfxTexture* texture = FindTexture(region->texture);
    if (!texture)
        return;
    RasterSprite sprite;
    sprite.x = x;
    sprite.y = y;
    sprite.width = w == -1 ? region->width : w;
    sprite.height = h == -1 ? region->height : h;
    sprite.u0 = static_cast<float>(region->x);
    sprite.u1 = static_cast<float>(region->x) + static_cast<float>(region->width);
    sprite.v0 = static_cast<float>(region->y);
    sprite.v1 = static_cast<float>(region->y) + static_cast<float>(region->height);
    if (region->flags & kRegionMirrorX)
        std::swap(sprite.u0, sprite.u1);
    if (region->flags & kRegionMirrorY)
        std::swap(sprite.v0, sprite.v1);
    sprite.tint = colour;
    RasterState state = TriangleState(&texture->raster, region->flags);
    state.blend = SpriteBlend(region->flags);
    PutSprite(sprite, state);
}

namespace {

// v * scale, saturated to the int range.
int ScaleClamped(int v, int scale)
{
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(v) * scale, INT_MIN, INT_MAX));
}

} // namespace

void GfxDriver::PutSprite(RasterSprite sprite, RasterState state)
{
    if (m_scale > 1) {
        // A sprite drawn texel for pixel stays unfiltered, as it is at
        // scale 1: each texel becomes a square of pixels.
        if (std::fabs(sprite.u1 - sprite.u0) == static_cast<float>(sprite.width) &&
            std::fabs(sprite.v1 - sprite.v0) == static_cast<float>(sprite.height))
            state.bilinearMagnify = state.bilinearMinify = false;
        sprite.x = ScaleClamped(sprite.x, m_scale);
        sprite.y = ScaleClamped(sprite.y, m_scale);
        sprite.width = ScaleClamped(sprite.width, m_scale);
        sprite.height = ScaleClamped(sprite.height, m_scale);
    }
    m_raster.DrawSprite(sprite, state);
}

void GfxDriver::FillRect(int x, int y, int w, int h, uint32_t colour, int, int, int, int)
{
    if (!m_initialised)
        return;
    RasterState state = TriangleState(nullptr, 0);
    m_raster.FillRect(ScaleClamped(x, m_scale), ScaleClamped(y, m_scale), ScaleClamped(w, m_scale),
                      ScaleClamped(h, m_scale), colour, state.blend, state.alphaReference);
}

void GfxDriver::FillRectEx(int x, int y, int w, int h, int, int, int, int, int, int, int, int, uint32_t colour, int,
                           int, int, int)
{
    FillRect(x, y, w, h, colour, 0, 0, 0, 0);
}

void GfxDriver::SetBlendMode(int mode)
{
    m_blendMode = mode;
}

// ---- fonts and text ---------------------------------------------------------

IFont* GfxDriver::LoadFont(const char* path, int parameter, uint32_t colour)
{
    if (!m_initialised || !path)
        return nullptr;
    RasterTexture picture;
    bool hasAlpha = false;
    bool coverage = (parameter & kFontCoverage) != 0;
    // A coverage font's background is black by definition; the key only
    // matters for a picture whose colours are kept.
    if (!LoadPicture(path, &picture, &hasAlpha, colour, !coverage))
        return nullptr;
    if (coverage) {
        for (uint32_t& p : picture.pixels) {
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            uint32_t lum = (r * 77 + g * 150 + b * 29) >> 8;
            if (hasAlpha)
                lum = lum * (p >> 24) / 255;
            p = (lum << 24) | 0x00FFFFFFu;
        }
    }
    auto font = GfxFont::FromPicture(std::move(picture), (parameter & kFontProportional) != 0, path);
    if (!font)
        return nullptr;
    m_fonts.push_back(std::move(font));
    return m_fonts.back().get();
}

IFont* GfxDriver::LoadFontImage(const char* path, uint32_t colourKey)
{
    if (!m_initialised || !path)
        return nullptr;
    RasterTexture picture;
    bool hasAlpha = false;
    if (!LoadPicture(path, &picture, &hasAlpha, colourKey, true))
        return nullptr;
    auto font = GfxFont::FromPicture(std::move(picture), true, path);
    if (!font)
        return nullptr;
    m_fonts.push_back(std::move(font));
    return m_fonts.back().get();
}

IFont* GfxDriver::CreateDefaultFont()
{
    m_fonts.push_back(GfxFont::CreateBuiltIn());
    return m_fonts.back().get();
}

GfxFont* GfxDriver::FindFont(const IFont* font) const
{
    if (!font)
        return nullptr;
    for (const auto& f : m_fonts)
        if (f.get() == font)
            return f.get();
    return nullptr;
}

void GfxDriver::DrawGlyphs(GfxFont* font, int x, int y, const std::string& text, uint32_t top, uint32_t bottom)
{
    RasterState state;
    state.texture = &font->Picture();
    state.blend = SpriteBlend(0);
    // The pen moves in 64 bits, so that text placed anywhere in the int
    // range cannot overflow it, and stops drawing a line once it has passed
    // the surface's right edge (the pen only moves right within a line).
    const int64_t right = m_width, below = m_height;
    int64_t penX = x, penY = y;
    int cellW = font->CellWidth(), cellH = font->CellHeight();
    for (unsigned char c : text) {
        if (c == '\n') {
            penX = x;
            penY += cellH;
            if (penY >= below)
                break;
            continue;
        }
        if (penX >= right || penY >= below)
            continue;
        int gx, gy;
        if (c != ' ' && font->GlyphOrigin(c, &gx, &gy)) {
            RasterSprite sprite;
            sprite.x = static_cast<int>(penX);
            sprite.y = static_cast<int>(penY);
            sprite.width = cellW;
            sprite.height = cellH;
            sprite.u0 = static_cast<float>(gx);
            sprite.v0 = static_cast<float>(gy);
            sprite.u1 = static_cast<float>(gx + cellW);
            sprite.v1 = static_cast<float>(gy + cellH);
            sprite.tint = top;
            if (top == bottom) {
                PutSprite(sprite, state);
            } else {
                // One texel row at a time, shaded from top to bottom.
                for (int row = 0; row < cellH; ++row) {
                    sprite.y = static_cast<int>(penY + row);
                    sprite.height = 1;
                    sprite.v0 = static_cast<float>(gy + row);
                    sprite.v1 = sprite.v0 + 1.0f;
                    sprite.tint = LerpColor(top, bottom, row, std::max(1, cellH - 1));
                    PutSprite(sprite, state);
                }
            }
        }
        penX += font->Advance(c) + font->CharSpacing();
    }
}

void GfxDriver::DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int)
{
    GfxFont* f = FindFont(font);
    if (!m_initialised || !f || !text)
        return;
    DrawGlyphs(f, x, y, *text, colour, colour);
}

void GfxDriver::DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t topColour,
                           uint32_t bottomColour, uint32_t outlineColour, int, int, int, int)
{
    GfxFont* f = FindFont(font);
    if (!m_initialised || !f || !text)
        return;
    if (outlineColour >> 24) {
        static const int kOffsets[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        auto moved = [](int v, int by) {
            return static_cast<int>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
        };
        for (const auto& o : kOffsets)
            DrawGlyphs(f, moved(x, o[0]), moved(y, o[1]), *text, outlineColour, outlineColour);
    }
    DrawGlyphs(f, x, y, *text, topColour, bottomColour);
}

// ---- screenshots ------------------------------------------------------------

void GfxDriver::SaveScreenshot(const char* path)
{
    if (!m_initialised || !path)
        return;
    m_raster.Flush();
    const uint32_t* pixels = m_presented.empty() ? m_raster.Pixels() : m_presented.data();
    CImageData image;
    if (!image.Create(m_width, m_height, A8R8G8B8))
        return;
    // The picture at the surface's size: each pixel the rounded mean of the
    // scale x scale pixels drawn for it.
    const size_t pitch = static_cast<size_t>(m_raster.Width());
    const uint32_t cells = static_cast<uint32_t>(m_scale * m_scale);
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(image.GetRow(y));
        for (int x = 0; x < m_width; ++x) {
            uint32_t sum[4] = {};
            for (int dy = 0; dy < m_scale; ++dy)
                for (int dx = 0; dx < m_scale; ++dx) {
                    const uint32_t p =
                        pixels[(static_cast<size_t>(y) * m_scale + dy) * pitch + static_cast<size_t>(x) * m_scale + dx];
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFF;
                }
            uint32_t mean = 0;
            for (int c = 0; c < 4; ++c)
                mean |= ((sum[c] + cells / 2) / cells) << (8 * c);
            row[x] = mean;
        }
    }
    CImageLoader* loader = FindImageLoader(m_environment);
    CFormat* tga = loader ? loader->GetFormat("TGA Image") : nullptr;
    std::string full = ResolvePluginPath(path);
    if (!tga || !tga->Save(full.c_str(), &image, nullptr)) {
        LogError("GfxDriver::SaveScreenshot cannot write %s", full.c_str());
        return;
    }
    Log("GfxDriver: screenshot %s", full.c_str());
}
