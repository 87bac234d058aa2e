/*
 * Draws triangles, rectangles and sprites in software into a colour and a depth buffer. Each
 * public drawing call either stores a Command holding the clip rectangle of that moment or goes
 * straight to its "Now" method. Flush cuts the surface into bands of rows, and the caller and the
 * crew's threads take bands from a shared counter; for each band the whole command list is
 * replayed in recorded order, limited to the band's rows. The "Now" methods clip and project, then
 * choose a kernel by texture filter, blend and depth mode to write the pixels. Textures and kept
 * indices are recorded by pointer, so they must live unchanged until the flush.
 */
#include "drivers/gfxdrv/Rasterizer.h"

#include "drivers/gfxdrv/RasterKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>
#include <time.h>

using namespace rasterkernel;

namespace {

constexpr KernelSet kKernels_Scalar = MakeKernelSet<Kernels_Scalar>();

// Returns the pixels per step of the widest usable kernels. The sixteen-pixel ones need both
// AVX-512 features, so a processor with only the first falls to the AVX2 test; other compilers and
// architectures get 1.
int DetectWidest()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return 16;
    if (__builtin_cpu_supports("avx2"))
        return 8;
#endif
    return 1;
}

// Does not ask the processor, so the width must not exceed kWidest. A width other than 16 or 8
// gives the one-pixel kernels.
const KernelSet& KernelsOfWidth(int pixels)
{
    if (pixels == 16)
        return KernelSet_Avx512();
    if (pixels == 8)
        return KernelSet_Avx2();
    return kKernels_Scalar;
}

// The kernels are chosen once, at start: the widest the processor has
// (SetKernelWidth may choose narrower ones).
const int kWidest = DetectWidest();
// This and the pointer below are plain globals shared by every Rasterizer and read by the band
// threads, so they may change only while nothing is drawing. They are initialised in the order
// written, kWidest first.
int kernelWidth = kWidest;
const KernelSet* kernels = &KernelsOfWidth(kWidest);

// The chosen kernels; the one-pixel ones where the wide ones cannot draw
// (textures too large for their addressing).
const KernelSet& Kernels(bool wide = true)
{
    return wide ? *kernels : kKernels_Scalar;
}

// Folds the two depth flags into the one value that indexes the kernel tables. Writing without
// testing is a mode of its own: such pixels replace the stored depth whatever it was.
DepthMode DepthModeOf(const RasterState& state)
{
    if (state.depthTest)
        return state.depthWrite ? DepthMode::kTestWrite : DepthMode::kTest;
    return state.depthWrite ? DepthMode::kWrite : DepthMode::kOff;
}

// The product is taken in size_t so that large dimensions cannot overflow int. Triangles whose
// texture fails this test are drawn untextured, while sprites are not drawn at all.
bool UsableTexture(const RasterTexture* tex)
{
    return tex && tex->width > 0 && tex->height > 0 &&
           tex->pixels.size() >= static_cast<size_t>(tex->width) * tex->height;
}

// ---- clipping ---------------------------------------------------------------

constexpr int kMaxClipVertices = 12;
// Screen coordinates stay within this many surfaces of the centre so that the
// span arithmetic keeps its precision.
constexpr float kGuardBand = 8.0f;
// Smallest w let through, which bounds the 1 / w of projection to about 100000 and keeps corners
// at or behind the eye out of the division.
constexpr float kMinW = 1.0e-5f;

// Zero or more means inside. The value is linear in the corner's coordinates, which lets
// ClipPolygon find a crossing from two distances alone. Depth runs from 0 to w, not from -w to w.
float PlaneDistance(const RasterVertex& v, int plane)
{
    switch (plane) {
    case 0:
        return v.z; // near
    case 1:
        return v.w - v.z; // far
    case 2:
        return v.w - kMinW; // in front of the eye
    case 3:
        return kGuardBand * v.w - v.x;
    case 4:
        return kGuardBand * v.w + v.x;
    case 5:
        return kGuardBand * v.w - v.y;
    default:
        return kGuardBand * v.w + v.y;
    }
}

// The same seven limits as PlaneDistance in one test, for the usual triangle that needs no
// clipping. A NaN coordinate fails its comparison, so such a corner counts as outside.
// DrawTrianglesNow repeats this test four corners at a time, and the two must stay alike.
bool InsideAllPlanes(const RasterVertex& v)
{
    // At the limit x = 8w the projected column is (8 * 0.5 + 0.5) = 4.5 surface widths, and at x =
    // -8w it is -3.5, both four widths from the centre.
    float g = kGuardBand * v.w;
    return v.z >= 0 && v.z <= v.w && v.w >= kMinW && v.x <= g && -v.x <= g && v.y <= g && -v.y <= g;
}

// Works on corners before the division by w, where colour and texture coordinates are linear along
// an edge, so no perspective correction is needed. t = 0 gives a and t = 1 gives b.
RasterVertex LerpVertex(const RasterVertex& a, const RasterVertex& b, float t)
{
    RasterVertex o;
    o.x = a.x + (b.x - a.x) * t;
    o.y = a.y + (b.y - a.y) * t;
    o.z = a.z + (b.z - a.z) * t;
    o.w = a.w + (b.w - a.w) * t;
    o.r = a.r + (b.r - a.r) * t;
    o.g = a.g + (b.g - a.g) * t;
    o.b = a.b + (b.b - a.b) * t;
    o.a = a.a + (b.a - a.a) * t;
    o.u = a.u + (b.u - a.u) * t;
    o.v = a.v + (b.v - a.v) * t;
    return o;
}

// Walks the edges of a convex polygon, keeping corners inside the plane and adding one where an
// edge crosses it. A convex polygon gains at most one corner per plane, so a triangle against
// seven planes reaches at most 10 of the 12 places. The output must be a different buffer from the
// input, and its corners keep the input's order.
int ClipPolygon(RasterVertex* poly, int count, int plane, RasterVertex* out)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const RasterVertex& a = poly[i];
        const RasterVertex& b = poly[(i + 1) % count];
        float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
        if (da >= 0)
            out[n++] = a;
        // The two distances lie on different sides, so da - db is never zero here. With da = 3 and
        // db = -1 the crossing is at t = 3 / 4 of the way from a to b.
        if ((da >= 0) != (db >= 0) && n < kMaxClipVertices)
            out[n++] = LerpVertex(a, b, da / (da - db));
        if (n >= kMaxClipVertices)
            break;
    }
    return n;
}

// Compares exactly, since a triangle judged flat is drawn with the first corner's colour
// throughout.
bool SameColour(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    return a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a && a.a == c.a;
}

} // namespace

// Builds a copy of the texture with one extra texel on each side, repeating the edge. A 4 by 2
// texture becomes 6 by 4, or 24 texels. It has to run again whenever the pixels change, because
// Attach compares only the sizes and would go on drawing the old copy.
void RasterTexture::Prepare()
{
    bordered.clear();
    // The cautious answer, which stands when the texture is unusable and the scan below is not
    // reached.
    anyTransparent = true;
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height)
        return;
    anyTransparent = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 0; });
    const size_t pitch = static_cast<size_t>(width) + 2;
    bordered.resize(pitch * (static_cast<size_t>(height) + 2));
    // Rows -1 and height are clamped to the first and last real row. As those are extended
    // sideways like the others, the four corner texels of the border are filled too.
    for (int y = -1; y <= height; ++y) {
        const uint32_t* source = pixels.data() + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width;
        uint32_t* row = bordered.data() + static_cast<size_t>(y + 1) * pitch;
        row[0] = source[0];
        std::memcpy(row + 1, source, static_cast<size_t>(width) * sizeof(uint32_t));
        row[pitch - 1] = source[width - 1];
    }
}

namespace {

// Points the sampler at the texture, bordered where it can be: then texels
// one outside a window that is the whole texture may be read unclamped.
void Attach(const RasterTexture& tex, Sampler& sampler)
{
    // The sampler's window must be set before this call, because the reach below depends on
    // whether it covers the whole texture.
    sampler.anyTransparent = tex.anyTransparent;
    // False for a texture that was never prepared or whose size has changed since; the sampler
    // then reads the plain pixels.
    const bool border =
        tex.bordered.size() == (static_cast<size_t>(tex.width) + 2) * (static_cast<size_t>(tex.height) + 2);
    if (!border) {
        sampler.pixels = tex.pixels.data();
        sampler.pitch = tex.width;
        return;
    }
    sampler.pitch = tex.width + 2;
    // Skips the top border row and the left border texel, so index 0 is still texel (0, 0). For a
    // width of 4 the pitch is 6 and the offset 7, and the border is reached with index -1 or one
    // pitch back.
    sampler.pixels = tex.bordered.data() + sampler.pitch + 1;
    const bool whole =
        sampler.x0 == 0 && sampler.y0 == 0 && sampler.x1 == tex.width - 1 && sampler.y1 == tex.height - 1;
    // Inside a smaller window the next texel belongs to another picture rather than to the border,
    // so no read beyond the window is allowed.
    sampler.reach = whole ? 1 : 0;
}

// Textures the eight- and sixteen-pixel kernels can address.
bool WideAddressable(const RasterTexture& tex)
{
    // Counts the two border texels, because the pitch used for addressing includes them.
    return tex.width + 2 < kWideTextureLimit && tex.height + 2 < kWideTextureLimit;
}

} // namespace

// Rounds the request down to a width that exists and that the processor has: 12 gives 8 on an AVX2
// machine, 4 gives 1, and 16 gives 8 where AVX-512 is absent. The returned width can be passed
// back later to restore the setting.
int Rasterizer::SetKernelWidth(int pixels)
{
    const int previous = kernelWidth;
    kernelWidth = pixels >= 16 ? kWidest : (pixels >= 8 ? std::min(8, kWidest) : 1);
    kernels = &KernelsOfWidth(kernelWidth);
    return previous;
}

int Rasterizer::WidestKernel()
{
    return kWidest;
}

// The threads beside the caller's that draw bands 1..n-1 of a flush; the
// caller draws band 0 meanwhile.
struct Rasterizer::Crew {
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake, done;
    // Number of flushes handed out so far. Each thread compares it with the last one it served, so
    // a spurious wake-up never makes it draw twice. The mutex guards this, pending and quit.
    uint64_t round = 0;
    int pending = 0;
    bool quit = false;

    // Body of one crew thread: sleep until a new round, draw tiles as worker "band", report,
    // repeat. A thread that starts only after the first flush has begun still finds round at 1
    // against its own 0 and joins in.
    void Work(Rasterizer* owner, int band)
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return quit || round != seen; });
                if (quit)
                    return;
                seen = round;
            }
            // Runs without the lock, or the threads would draw one after another.
            owner->DrawTiles(band);
            std::lock_guard<std::mutex> lock(mutex);
            // Only the last thread to finish wakes the caller. Counting down under the mutex also
            // makes everything the thread wrote visible to the caller once it has seen zero.
            if (--pending == 0)
                done.notify_one();
        }
    }

    // The flag is set under the mutex so that a thread between testing its condition and falling
    // asleep cannot miss it. A thread still drawing finishes its round before it sees the flag,
    // and the joins wait for that.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }
};

Rasterizer::Rasterizer() = default;

Rasterizer::Rasterizer(int width, int height)
{
    Resize(width, height);
}

// The threads use this object and must be joined before its members go, since destroying a
// joinable std::thread ends the program. Commands not yet flushed are dropped undrawn.
Rasterizer::~Rasterizer()
{
    if (m_crew)
        m_crew->Stop();
}

// Counts the caller as one of the threads, so a count of 4 starts three. The crew and the bands
// are rebuilt from nothing on a change, and the former count is returned.
int Rasterizer::SetThreads(int count)
{
    const int previous = m_threads;
    count = std::clamp(count, 1, kMaxThreads);
    if (count == m_threads)
        return previous;
    // Draws what is recorded while the old crew and bands still exist; nothing may be drawing when
    // they are taken down.
    Flush();
    if (m_crew) {
        m_crew->Stop();
        m_crew.reset();
    }
    m_bands.clear();
    // The old boundaries suit the old number of bands, so the next flush starts from a new
    // division.
    m_bandRows.clear();
    m_bandSeconds.clear();
    m_threads = count;
    if (count == 1)
        return previous;
    // These rasterizers own no surface: Replay lends them the owner's buffers. They hold only what
    // a worker changes while drawing, such as its clip rectangle, scratch corners and pixel count.
    for (int i = 0; i < count; ++i)
        m_bands.push_back(std::make_unique<Rasterizer>());
    m_bandSeconds.assign(static_cast<size_t>(count), 0.0);
    m_crew = std::make_unique<Crew>();
    for (int i = 1; i < count; ++i)
        m_crew->threads.emplace_back(&Crew::Work, m_crew.get(), this, i);
    return previous;
}

// Makes space for more corners after the recorded ones without claiming it: the caller advances
// m_recordedCount once they are written. The pointer holds only until the store next grows. The
// vector is not shrunk by a flush, so later frames reuse its memory.
RasterVertex* Rasterizer::Room(size_t count)
{
    if (m_recordedVertices.size() < m_recordedCount + count)
        m_recordedVertices.resize(m_recordedCount + count);
    return m_recordedVertices.data() + m_recordedCount;
}

// Gives callers a place to build corners for DrawTriangles. While recording that place is the end
// of the corner store, so the following DrawTriangles need not copy them. Another recorded call in
// between may take or move the space.
RasterVertex* Rasterizer::CornerSpace(size_t count)
{
    if (Recording())
        return Room(count);
    if (m_cornerSpace.size() < count)
        m_cornerSpace.resize(count);
    return m_cornerSpace.data();
}

// Stores the clip rectangle with the command, because SetClipRect may change it again long before
// the flush.
Rasterizer::Command& Rasterizer::Record(CommandKind kind)
{
    Command& c = m_commands.emplace_back();
    c.kind = kind;
    c.clip[0] = m_clipX0;
    c.clip[1] = m_clipY0;
    c.clip[2] = m_clipX1;
    c.clip[3] = m_clipY1;
    return c;
}

namespace {

// Processor time of the calling thread: what a band costs, however busy the
// machine is with other work.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Band boundaries (first rows, the height last) that share out the time of
// the last flush evenly, taking each band's time as spread evenly over its
// rows; the result is averaged with the old boundaries so that they settle.
void Rebalance(std::vector<int>& rows, const std::vector<double>& seconds, int height)
{
    // For example, rows 0, 50, 100 with times of 3 and 1 seconds: half the total is 2 seconds,
    // reached after 2 / 0.06 = 33 rows of the first band. Averaged with the old boundary 50 and
    // rounded, the new one is 42.
    const size_t bands = seconds.size();
    std::vector<double> density(bands);
    double total = 0;
    for (size_t i = 0; i < bands; ++i) {
        const int count = rows[i + 1] - rows[i];
        // The floor of a nanosecond gives a band that measured no time a density above zero, which
        // the division further down needs. An empty band gets zero and is passed over.
        density[i] = count > 0 ? std::max(seconds[i], 1e-9) / count : 0.0;
        total += std::max(seconds[i], 1e-9) * (count > 0);
    }
    std::vector<int> next(bands + 1);
    next[0] = 0;
    next[bands] = height;
    size_t band = 0;
    int row = 0;
    double spent = 0;
    for (size_t k = 1; k < bands; ++k) {
        const double target = total * static_cast<double>(k) / static_cast<double>(bands);
        // band, row and spent carry on from one boundary to the next, since the targets only grow;
        // the old bands are thus walked once in all.
        while (band < bands) {
            const int end = rows[band + 1];
            const double rest = density[band] * (end - row);
            if (spent + rest >= target && density[band] > 0) {
                row += static_cast<int>((target - spent) / density[band]);
                spent = target;
                break;
            }
            spent += rest;
            row = end;
            ++band;
        }
        next[k] = row;
    }
    for (size_t k = 1; k < bands; ++k) {
        const int settled = (rows[k] + next[k] + 1) / 2;
        // At least one row each.
        rows[k] = std::clamp(settled, rows[k - 1] + 1, height - static_cast<int>(bands - k));
    }
    rows[bands] = height;
}

} // namespace

// Draws all recorded commands and returns when every band is finished, so the surface can be read
// afterwards. The boundaries, timing slots and counter are all set before the round is raised
// under the crew's mutex; that is what lets the threads read them without a lock of their own.
void Rasterizer::Flush()
{
    if (m_commands.empty()) {
        m_recordedCount = 0;
        m_recordedIndices.clear();
        return;
    }
    // The frame in bands of rows whose colour and depth stay in the cache
    // while every call is drawn on them, at least one a thread; the threads
    // take the next band not taken until none is left.
    // A smaller frame is one band a thread, the bands following where the
    // last flush spent its processor time.
    const int tileRows = TileRows(m_width, m_height);
    // TileRows gives the full height for a frame that is not worth cutting up.
    const bool tiled = tileRows < m_height;
    if (tiled) {
        // Rounded up so that the last tile takes the remainder: 1000 rows in tiles of 300 make 4
        // tiles, starting at 0, 300, 600 and 900 and ending at 1000.
        const int tiles = (m_height + tileRows - 1) / tileRows;
        m_bandRows.resize(static_cast<size_t>(tiles) + 1);
        for (int i = 0; i <= tiles; ++i)
            m_bandRows[i] = std::min(i * tileRows, m_height);
    } else {
        // No more bands than rows, which Rebalance relies on. Surplus threads find no band and
        // finish at once.
        const int bands = std::min(m_threads, m_height);
        // Boundaries that still fit are kept, as they carry what Rebalance learned from earlier
        // flushes; otherwise the rows are divided evenly.
        if (static_cast<int>(m_bandRows.size()) != bands + 1 || m_bandRows.back() != m_height) {
            m_bandRows.resize(static_cast<size_t>(bands) + 1);
            for (int i = 0; i <= bands; ++i)
                m_bandRows[i] = static_cast<int>(static_cast<long long>(m_height) * i / bands);
        }
    }
    // One slot per band of rows, written only by the worker that took that band, so no lock is
    // needed.
    m_tileSeconds.assign(m_bandRows.size() - 1, 0.0);
    // With a single thread SetThreads creates no bands, so the caller's own is made here on first
    // use.
    while (static_cast<int>(m_bands.size()) < m_threads)
        m_bands.push_back(std::make_unique<Rasterizer>());
    m_bandSeconds.assign(static_cast<size_t>(m_threads), 0.0);
    // Must be back at zero before the crew wakes, or the threads would find no tiles left.
    m_nextTile.store(0);
    if (m_crew) {
        {
            std::lock_guard<std::mutex> lock(m_crew->mutex);
            m_crew->pending = m_threads - 1;
            ++m_crew->round;
        }
        m_crew->wake.notify_all();
    }
    // The caller is worker 0 and draws alongside the crew; without a crew it draws every tile
    // itself.
    DrawTiles(0);
    if (m_crew) {
        std::unique_lock<std::mutex> lock(m_crew->mutex);
        m_crew->done.wait(lock, [&] { return m_crew->pending == 0; });
    }
    // Safe to read only after the wait above. DrawTiles zeroes each worker's count at the start of
    // a flush, so nothing is added twice.
    for (int i = 0; i < m_threads; ++i)
        m_pixelsDrawn += m_bands[i]->m_pixelsDrawn;
    // Tiles of a large frame even themselves out through the shared counter. With one band a
    // thread the boundaries are the only means of sharing the work.
    if (!tiled && m_tileSeconds.size() > 1)
        Rebalance(m_bandRows, m_tileSeconds, m_height);
    m_commands.clear();
    m_recordedCount = 0;
    m_recordedIndices.clear();
}

namespace {

// Bytes of colour and depth a band of a large frame keeps: 2 MiB unless
// VARNEK_TILE_KB says otherwise (for measuring).
int DefaultTileBytes()
{
    const char* text = std::getenv("VARNEK_TILE_KB");
    const int kilobytes = text ? std::atoi(text) : 0;
    // The upper limit keeps the product below 2^30, within int. Text that is no number reads as 0
    // and so gives the default.
    return (kilobytes > 0 && kilobytes < (1 << 20) ? kilobytes : 2048) * 1024;
}

// Shared by every Rasterizer in the process, hence atomic.
std::atomic<int> g_tileBytes{DefaultTileBytes()};

} // namespace

// Zero or a negative size restores the default, reading the environment again. Takes effect at the
// next flush and returns the former size.
int Rasterizer::SetTileBytes(int bytes)
{
    return g_tileBytes.exchange(bytes > 0 ? bytes : DefaultTileBytes());
}

// Rows per band at 8 bytes a pixel, 4 of colour and 4 of depth. With the budget at 2 MiB, 1024 by
// 768 needs 6 MiB, under the limit of 8, and stays whole. 1920 by 1080 needs nearly 16 MiB and
// gets 2097152 / 15360 = 136 rows a band, which makes 8 bands.
int Rasterizer::TileRows(int width, int height)
{
    const int budget = g_tileBytes.load(std::memory_order_relaxed);
    // A frame that fits in the cache's share as a whole is one band: each
    // band draws every call again.
    const int64_t bytes = int64_t{width} * height * 8;
    if (bytes <= 4 * int64_t{budget})
        return std::max(height, 1);
    const int rows = budget / std::max(width * 8, 1);
    return std::clamp(rows, 16, std::max(height, 1));
}

// Run by the caller and by each crew thread with its own worker number. The atomic increment hands
// every tile to exactly one worker, so a slow tile holds up only the worker that has it.
void Rasterizer::DrawTiles(int worker)
{
    Rasterizer& target = *m_bands[worker];
    target.m_pixelsDrawn = 0;
    const double start = ThreadSeconds();
    const int tiles = static_cast<int>(m_bandRows.size()) - 1;
    // The end of one tile is the start of the next, which needs only one clock reading per tile.
    double before = start;
    for (int tile = m_nextTile.fetch_add(1); tile < tiles; tile = m_nextTile.fetch_add(1)) {
        target.Replay(*this, m_bandRows[tile], m_bandRows[tile + 1]);
        const double now = ThreadSeconds();
        m_tileSeconds[tile] = now - before;
        before = now;
    }
    m_bandSeconds[worker] = before - start;
}

// Draws every command of the owner on rows y0 to y1 - 1. The pixels are written to the owner's own
// buffers; bands need no lock between them because their rows do not overlap. The owner's
// commands, corners and indices are only read, as other workers read them too.
void Rasterizer::Replay(const Rasterizer& owner, int y0, int y1)
{
    m_width = owner.m_width;
    m_height = owner.m_height;
    m_colorTarget = owner.m_colorTarget;
    m_depthTarget = owner.m_depthTarget;
    m_rowFirst = y0;
    m_rowEnd = y1;
    for (const Command& c : owner.m_commands) {
        m_clipX0 = c.clip[0];
        m_clipX1 = c.clip[2];
        // Cuts the recorded clip rectangle to the band. In a band of rows 136 to 272, a clip of
        // 100 to 200 becomes 136 to 200, and one of 0 to 100 becomes 136 to 136, which is empty.
        m_clipY0 = std::clamp(c.clip[1], y0, y1);
        m_clipY1 = std::clamp(c.clip[3], m_clipY0, y1);
        // Comes before the test for an empty clip, because a clear ignores the clip rectangle and
        // covers all the band's rows.
        if (c.kind == CommandKind::kClear) {
            ClearNow(c.clearColor, c.argb, c.clearDepth, c.z);
            continue;
        }
        if (m_clipY0 >= m_clipY1)
            continue;
        // Commands hold offsets rather than pointers, since the corner store may move as it grows
        // during recording.
        const RasterVertex* v = owner.m_recordedVertices.data() + c.vertexFirst;
        switch (c.kind) {
        case CommandKind::kTriangle:
            DrawTriangleNow(v[0], v[1], v[2], c.state);
            break;
        case CommandKind::kTriangles:
            DrawTrianglesNow(v, c.vertexCount,
                             c.keptIndices ? c.keptIndices : owner.m_recordedIndices.data() + c.indexFirst,
                             c.indexCount, c.state);
            break;
        case CommandKind::kRect:
            FillRectNow(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.argb, c.blend, c.alphaReference);
            break;
        default:
            DrawSpriteNow(c.sprite, c.state);
            break;
        }
    }
}

// Gives a cleared surface of opaque black at depth 1 with the clip rectangle covering all of it.
// Commands recorded for the old surface are dropped undrawn. A size that is refused changes
// nothing.
bool Rasterizer::Resize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    m_commands.clear();
    m_recordedCount = 0;
    m_recordedIndices.clear();
    m_bandRows.clear();
    m_width = width;
    m_height = height;
    m_color.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    m_depth.assign(static_cast<size_t>(width) * height, 1.0f);
    m_colorTarget = m_color.data();
    m_depthTarget = m_depth.data();
    m_rowFirst = 0;
    m_rowEnd = height;
    m_clipX0 = m_clipY0 = 0;
    m_clipX1 = width;
    m_clipY1 = height;
    return true;
}

// The far edges are computed in 64 bits so that x + width cannot overflow. On a surface 640 wide,
// x = -10 with a width of 30 gives columns 0 to 20, and x = 700 gives 640 to 640, an empty
// rectangle. The start never lies beyond the end, which the drawing code builds on.
void Rasterizer::SetClipRect(int x, int y, int width, int height)
{
    long long x1 = static_cast<long long>(x) + std::max(width, 0);
    long long y1 = static_cast<long long>(y) + std::max(height, 0);
    m_clipX0 = std::clamp(x, 0, m_width);
    m_clipY0 = std::clamp(y, 0, m_height);
    m_clipX1 = static_cast<int>(std::clamp<long long>(x1, m_clipX0, m_width));
    m_clipY1 = static_cast<int>(std::clamp<long long>(y1, m_clipY0, m_height));
}

// Returns the rectangle as cut to the surface, not as it was passed in; setting it again gives the
// same clip.
void Rasterizer::GetClipRect(int out[4]) const
{
    out[0] = m_clipX0;
    out[1] = m_clipY0;
    out[2] = m_clipX1 - m_clipX0;
    out[3] = m_clipY1 - m_clipY0;
}

namespace {

// Fill loops of sixteen bytes per store.
void FillColour(uint32_t* out, size_t n, uint32_t value)
{
    // Unaligned stores, because a band can begin at any row and so at any multiple of four bytes.
    // Of 19 pixels, 16 go in two rounds of eight and the last 3 singly.
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), v);
    }
    for (; i < n; ++i)
        out[i] = value;
}

void FillDepth(float* out, size_t n, float value)
{
    const __m128 v = _mm_set1_ps(value);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(out + i, v);
        _mm_storeu_ps(out + i + 4, v);
    }
    for (; i < n; ++i)
        out[i] = value;
}

} // namespace

void Rasterizer::Clear(bool color, uint32_t argb, bool depth, float z)
{
    if (Recording()) {
        Command& c = Record(CommandKind::kClear);
        c.clearColor = color;
        c.argb = argb;
        c.clearDepth = depth;
        c.z = z;
        return;
    }
    ClearNow(color, argb, depth, z);
}

// Clears whole rows from m_rowFirst to m_rowEnd, so within a replay each band clears just its own
// part. The colour's alpha is forced to 255.
void Rasterizer::ClearNow(bool color, uint32_t argb, bool depth, float z)
{
    const size_t first = static_cast<size_t>(m_rowFirst) * m_width;
    const size_t count = static_cast<size_t>(m_rowEnd - m_rowFirst) * m_width;
    if (color && m_colorTarget)
        FillColour(m_colorTarget + first, count, argb | 0xFF000000u);
    if (depth && m_depthTarget)
        FillDepth(m_depthTarget + first, count, z);
}

// Divides by w and maps to pixels, with row 0 at the top. On 640 by 480, x = y = 0.5 with w = 1
// lands at column 480, row 120. Texture coordinates become texels but are not divided by w. The
// order of attr is fixed: RasterizeTriangle reads places 1 to 3 by number and DrawTrianglesNow
// fills the same layout. The caller must have clipped the corner first, so that w is above zero.
void Rasterizer::Project(const RasterVertex& v, float textureWidth, float textureHeight, ScreenVertex* out) const
{
    float iw = 1.0f / v.w;
    out->x = (v.x * iw * 0.5f + 0.5f) * static_cast<float>(m_width);
    out->y = (0.5f - v.y * iw * 0.5f) * static_cast<float>(m_height);
    out->attr[0] = v.z * iw;
    out->attr[1] = iw;
    out->attr[2] = v.u * textureWidth;
    out->attr[3] = v.v * textureHeight;
    out->attr[4] = v.r;
    out->attr[5] = v.g;
    out->attr[6] = v.b;
    out->attr[7] = v.a;
}

void Rasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                              const RasterState& state)
{
    if (m_width == 0)
        return;
    if (Recording()) {
        Command& command = Record(CommandKind::kTriangle);
        command.state = state;
        RasterVertex* corners = Room(3);
        corners[0] = a;
        corners[1] = b;
        corners[2] = c;
        // The corners lie at the old count, so it is noted before being advanced.
        command.vertexFirst = m_recordedCount;
        command.vertexCount = 3;
        m_recordedCount += 3;
        return;
    }
    DrawTriangleNow(a, b, c, state);
}

// Handles one triangle of any position. With all corners inside it is projected and drawn at once;
// otherwise it is cut to a polygon plane by plane and drawn as a fan. DrawTrianglesNow sends the
// triangles here that it cannot draw from its projected corners.
void Rasterizer::DrawTriangleNow(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                 const RasterState& state)
{
    const bool textured = UsableTexture(state.texture);
    const float tw = textured ? static_cast<float>(state.texture->width) : 0.0f;
    const float th = textured ? static_cast<float>(state.texture->height) : 0.0f;
    // Decided on the original corners, since those added by clipping lie between equal colours and
    // have the same one.
    const RasterVertex* flat = SameColour(a, b, c) ? &a : nullptr;
    if (InsideAllPlanes(a) && InsideAllPlanes(b) && InsideAllPlanes(c)) {
        ScreenVertex sv[3];
        Project(a, tw, th, &sv[0]);
        Project(b, tw, th, &sv[1]);
        Project(c, tw, th, &sv[2]);
        // With equal w at all corners, texture coordinates run linearly across the screen and the
        // division per pixel can be spared.
        bool perspective = textured && (a.w != b.w || a.w != c.w);
        RasterizeTriangle(sv[0], sv[1], sv[2], state, perspective, flat);
        return;
    }
    RasterVertex bufA[kMaxClipVertices], bufB[kMaxClipVertices];
    bufA[0] = a;
    bufA[1] = b;
    bufA[2] = c;
    int count = 3;
    RasterVertex* poly = bufA;
    RasterVertex* spare = bufB;
    // The two buffers change roles after each cut. Planes with every corner inside are skipped,
    // which saves copying the polygon, and the loop ends once nothing with an area is left.
    for (int plane = 0; plane < 7 && count >= 3; ++plane) {
        bool allInside = true;
        for (int i = 0; i < count; ++i)
            allInside &= PlaneDistance(poly[i], plane) >= 0;
        if (allInside)
            continue;
        count = ClipPolygon(poly, count, plane, spare);
        std::swap(poly, spare);
    }
    if (count < 3)
        return;
    bool perspective = false;
    // Looked at again because clipping adds corners with a w of their own.
    for (int i = 1; i < count; ++i)
        perspective |= poly[i].w != poly[0].w;
    perspective &= textured;
    ScreenVertex sv[kMaxClipVertices];
    for (int i = 0; i < count; ++i)
        Project(poly[i], tw, th, &sv[i]);
    // The polygon is convex, so triangles from corner 0 cover it once: five corners give 0 1 2, 0
    // 2 3 and 0 3 4. Each keeps the winding of the original, which culling depends on.
    for (int i = 1; i + 1 < count; ++i)
        RasterizeTriangle(sv[0], sv[i], sv[i + 1], state, perspective, flat);
}

// Passing indicesKept promises that the index array stays in place until the flush, and only its
// pointer is recorded. Otherwise the indices are copied, as the corners are unless they already
// lie at the end of the store.
void Rasterizer::DrawTriangles(const RasterVertex* vertices, size_t vertexCount, const uint32_t* indices,
                               size_t indexCount, const RasterState& state, bool indicesKept)
{
    if (m_width == 0 || !vertices || !indices)
        return;
    if (Recording()) {
        Command& command = Record(CommandKind::kTriangles);
        command.state = state;
        // Corners written into CornerSpace's room are in place already.
        const RasterVertex* const stored = m_recordedVertices.data();
        const bool inStore = vertices >= stored && vertices < stored + m_recordedVertices.size();
        if (vertices == stored + m_recordedCount) {
            // Ensures only that the store is long enough; if it has to grow, the corners already
            // written move along with it.
            Room(vertexCount);
        } else if (inStore) {
            // Room taken back by another call: copied out before the
            // recording may move.
            const std::vector<RasterVertex> corners(
                vertices,
                vertices + std::min(vertexCount, static_cast<size_t>(stored + m_recordedVertices.size() - vertices)));
            // The store may hold fewer corners than were asked for, and the command then carries
            // the smaller number.
            vertexCount = corners.size();
            std::copy(corners.begin(), corners.end(), Room(vertexCount));
        } else {
            std::copy(vertices, vertices + vertexCount, Room(vertexCount));
        }
        command.vertexFirst = m_recordedCount;
        command.vertexCount = vertexCount;
        command.indexFirst = m_recordedIndices.size();
        command.indexCount = indexCount;
        m_recordedCount += vertexCount;
        if (indicesKept)
            command.keptIndices = indices;
        else
            m_recordedIndices.insert(m_recordedIndices.end(), indices, indices + indexCount);
        return;
    }
    DrawTrianglesNow(vertices, vertexCount, indices, indexCount, state);
}

// Projects each corner once, however many triangles share it, and notes which corners need no
// clipping. Untextured lists then go to a kernel as a whole, textured ones triangle by triangle.
// In both cases a triangle with a corner outside goes through DrawTriangleNow with its original
// corners.
void Rasterizer::DrawTrianglesNow(const RasterVertex* vertices, size_t vertexCount, const uint32_t* indices,
                                  size_t indexCount, const RasterState& state)
{
    const bool textured = UsableTexture(state.texture);
    const float tw = textured ? static_cast<float>(state.texture->width) : 0.0f;
    const float th = textured ? static_cast<float>(state.texture->height) : 0.0f;
    m_projected.resize(vertexCount);
    m_unclipped.resize(vertexCount);
    // Four corners at a time, each lane with Project's and InsideAllPlanes'
    // arithmetic; corners outside are projected too and never used.
    static_assert(offsetof(RasterVertex, w) == offsetof(RasterVertex, x) + 3 * sizeof(float) &&
                      offsetof(RasterVertex, a) == offsetof(RasterVertex, r) + 3 * sizeof(float),
                  "x..w and r..a are loaded four at a time");
    // Flipping the sign bit with -0.0 negates a lane, for the tests on -x and -y.
    const __m128 half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps(), sign = _mm_set1_ps(-0.0f);
    const __m128 surfaceW = _mm_set1_ps(static_cast<float>(m_width)),
                 surfaceH = _mm_set1_ps(static_cast<float>(m_height));
    size_t first = 0;
    for (; first + 4 <= vertexCount; first += 4) {
        const RasterVertex* v = vertices + first;
        // Each load takes x, y, z and w of one corner; the transpose turns these into four x, four
        // y, four z and four w.
        __m128 x = _mm_loadu_ps(&v[0].x), y = _mm_loadu_ps(&v[1].x), z = _mm_loadu_ps(&v[2].x),
               w = _mm_loadu_ps(&v[3].x);
        _MM_TRANSPOSE4_PS(x, y, z, w);
        const __m128 g = _mm_mul_ps(_mm_set1_ps(kGuardBand), w);
        __m128 inside = _mm_and_ps(_mm_cmpge_ps(z, zero), _mm_cmple_ps(z, w));
        inside = _mm_and_ps(inside, _mm_cmpge_ps(w, _mm_set1_ps(kMinW)));
        inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmple_ps(x, g), _mm_cmple_ps(_mm_xor_ps(x, sign), g)));
        inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmple_ps(y, g), _mm_cmple_ps(_mm_xor_ps(y, sign), g)));
        // Bit k tells whether corner first + k passed every test.
        const int mask = _mm_movemask_ps(inside);
        const __m128 iw = _mm_div_ps(_mm_set1_ps(1.0f), w);
        // Keeps Project's order of operations. A corner shared with a triangle that goes through
        // Project must land on the same spot, or gaps could open along the common edge.
        const __m128 sx = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(x, iw), half), half), surfaceW);
        const __m128 sy = _mm_mul_ps(_mm_sub_ps(half, _mm_mul_ps(_mm_mul_ps(y, iw), half)), surfaceH);
        __m128 a0 = _mm_mul_ps(z, iw), a1 = iw;
        __m128 a2 = _mm_mul_ps(_mm_setr_ps(v[0].u, v[1].u, v[2].u, v[3].u), _mm_set1_ps(tw));
        __m128 a3 = _mm_mul_ps(_mm_setr_ps(v[0].v, v[1].v, v[2].v, v[3].v), _mm_set1_ps(th));
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        const __m128 attributes[4] = {a0, a1, a2, a3};
        // The low half holds x0 y0 x1 y1 and the high half x2 y2 x3 y3; odd corners then take the
        // upper pair of their register. The pair is stored at out.x, so y must directly follow x
        // in ScreenVertex.
        const __m128 xy01 = _mm_unpacklo_ps(sx, sy), xy23 = _mm_unpackhi_ps(sx, sy);
        for (int k = 0; k < 4; ++k) {
            ScreenVertex& out = m_projected[first + k];
            m_unclipped[first + k] = static_cast<uint32_t>((mask >> k) & 1);
            const __m128 xy = k < 2 ? xy01 : xy23;
            _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), k % 2 ? _mm_movehl_ps(xy, xy) : xy);
            // An aligned store, which faults unless ScreenVertex keeps attr on a 16-byte boundary.
            _mm_store_ps(out.attr, attributes[k]);
            _mm_store_ps(out.attr + 4, _mm_loadu_ps(&v[k].r));
        }
    }
    // The last one to three corners. Those outside are left unprojected, so m_projected may hold
    // old values there, and m_unclipped must be checked before using an entry.
    for (size_t i = first; i < vertexCount; ++i) {
        m_unclipped[i] = InsideAllPlanes(vertices[i]);
        if (m_unclipped[i])
            Project(vertices[i], tw, th, &m_projected[i]);
    }
    if (!textured) {
        // The list kernels draw every triangle whose corners need no
        // clipping; the others come back here, in order.
        TriangleList list;
        list.vertices = m_projected.data();
        list.unclipped = m_unclipped.data();
        list.vertexCount = vertexCount;
        list.indices = indices;
        list.indexCount = indexCount;
        list.cull = state.cull;
        list.clip[0] = m_clipX0;
        list.clip[1] = m_clipY0;
        list.clip[2] = m_clipX1;
        list.clip[3] = m_clipY1;
        SpanContext ctx;
        ctx.color = m_colorTarget;
        ctx.depth = m_depthTarget;
        ctx.pitch = m_width;
        ctx.alphaReference = state.alphaReference;
        const DepthMode depthMode = DepthModeOf(state);
        const ListFn draw = Kernels().list(state.blend, depthMode);
        // The kernel returns the position in the index list where it stopped. If the second of
        // three triangles needs clipping it returns 3; indices 3 to 5 are drawn here and the
        // kernel resumes at 6. Keeping this order matters for blending, where later triangles mix
        // with earlier ones.
        for (size_t t = draw(ctx, list, 0, m_pixelsDrawn); t + 2 < indexCount;
             t = draw(ctx, list, t + 3, m_pixelsDrawn))
            DrawTriangleNow(vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]], state);
        return;
    }
    // Indices left over after the last full three are ignored, so 8 indices draw two triangles. A
    // triangle naming a corner beyond vertexCount is skipped.
    for (size_t t = 0; t + 2 < indexCount; t += 3) {
        uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const RasterVertex &a = vertices[i0], &b = vertices[i1], &c = vertices[i2];
        if (!m_unclipped[i0] || !m_unclipped[i1] || !m_unclipped[i2]) {
            DrawTriangleNow(a, b, c, state);
            continue;
        }
        bool perspective = textured && (a.w != b.w || a.w != c.w);
        RasterizeTriangle(m_projected[i0], m_projected[i1], m_projected[i2], state, perspective,
                          SameColour(a, b, c) ? &a : nullptr);
    }
}

// Sets up one projected triangle, works out how its texture is to be sampled and runs the matching
// kernel. The corners must have passed clipping. A flatColor of null means that the colour is
// interpolated between the corners.
void Rasterizer::RasterizeTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                                   const RasterState& state, bool perspective, const RasterVertex* flatColor)
{
    const int clip[4] = {m_clipX0, m_clipY0, m_clipX1, m_clipY1};
    TriangleSetup s;
    if (!SetupTriangle(v0, v1, v2, state.cull, clip, perspective, s))
        return;

    SpanContext ctx;
    const bool gouraud = flatColor == nullptr;
    if (!gouraud)
        SetFlatColour(ctx, flatColor->r, flatColor->g, flatColor->b, flatColor->a);

    TexMode texMode = TexMode::kUntextured;
    const RasterTexture* tex = state.texture;
    if (UsableTexture(tex)) {
        // Texels per pixel decide between the magnify and minify filter; with
        // perspective the scale at the corner nearest the eye stands for the
        // whole triangle.
        double texelArea = std::fabs(static_cast<double>(Lane(s.dx03, 2)) * Lane(s.dy03, 3) -
                                     static_cast<double>(Lane(s.dx03, 3)) * Lane(s.dy03, 2));
        // With perspective the steps are those of coordinates already divided by w, so dividing by
        // 1 / w squared turns the area back into texels. An area of 0.5 at 1 / w = 0.5 is 0.5 /
        // 0.25 = 2 texels a pixel, which selects the minify filter.
        if (perspective) {
            double iwMax = std::max({v0.attr[1], v1.attr[1], v2.attr[1]});
            texelArea /= iwMax * iwMax;
        }
        bool minify = texelArea > 1.0;
        // Exactly one texel per pixel counts as magnifying.
        texMode = (minify ? state.bilinearMinify : state.bilinearMagnify) ? TexMode::kBilinear : TexMode::kNearest;
        // The window is the whole texture and has to be set before Attach, which compares it with
        // the texture's size.
        ctx.sampler.x1 = tex->width - 1;
        ctx.sampler.y1 = tex->height - 1;
        Attach(*tex, ctx.sampler);
        // Every pixel drawn samples inside the corners' texel rectangle (up
        // to the rounding of its coordinates, far below kTexelMargin), so
        // when that rectangle lies within the window's reach no run needs
        // checking.
        constexpr float kTexelMargin = 0.25f;
        const float reach = static_cast<float>(ctx.sampler.reach);
        // Bilinear samples read from the texel under the coordinate less half
        // a texel to the one after it.
        const float margin = kTexelMargin + (texMode == TexMode::kBilinear ? 0.5f : 0.0f);
        const float minU = std::min({v0.attr[2], v1.attr[2], v2.attr[2]}),
                    maxU = std::max({v0.attr[2], v1.attr[2], v2.attr[2]});
        const float minV = std::min({v0.attr[3], v1.attr[3], v2.attr[3]}),
                    maxV = std::max({v0.attr[3], v1.attr[3], v2.attr[3]});
        // Take a bordered texture 64 wide, u from 0 to 64 and bilinear sampling. The margin is
        // 0.75, and -0.75 >= -1 and 64.75 < 65 both hold, so no checks are needed. With a reach of
        // 0 the same triangle fails.
        ctx.sampler.withinReach = minU - margin >= -reach && maxU + margin < static_cast<float>(tex->width) + reach &&
                                  minV - margin >= -reach && maxV + margin < static_cast<float>(tex->height) + reach;
    }
    ctx.color = m_colorTarget;
    ctx.depth = m_depthTarget;
    ctx.pitch = m_width;
    ctx.alphaReference = state.alphaReference;
    const DepthMode depthMode = DepthModeOf(state);
    const bool divided = perspective && texMode != TexMode::kUntextured;
    // The order matters: tex may be null when the triangle is untextured, and is then not looked
    // at.
    const bool wide = texMode == TexMode::kUntextured || WideAddressable(*tex);
    const FillFn fill = Kernels(wide).fill(texMode, state.blend, depthMode, divided, gouraud);
    m_pixelsDrawn += fill(ctx, s);
}

void Rasterizer::FillRect(int x, int y, int width, int height, uint32_t argb, RasterBlend blend, uint8_t alphaReference)
{
    if (Recording()) {
        Command& c = Record(CommandKind::kRect);
        c.rect[0] = x;
        c.rect[1] = y;
        c.rect[2] = width;
        c.rect[3] = height;
        c.argb = argb;
        c.blend = blend;
        c.alphaReference = alphaReference;
        return;
    }
    FillRectNow(x, y, width, height, argb, blend, alphaReference);
}

// Fills the part of the rectangle inside the clip without reading or writing depth. A zero or
// negative size gives an empty range and draws nothing. Only pixels that BlendPixel reports as
// drawn are counted.
void Rasterizer::FillRectNow(int x, int y, int width, int height, uint32_t argb, RasterBlend blend,
                             uint8_t alphaReference)
{
    int x0 = std::max(x, m_clipX0), y0 = std::max(y, m_clipY0);
    // In 64 bits, since x + width may exceed int before it is cut to the clip.
    long long xe = static_cast<long long>(x) + width, ye = static_cast<long long>(y) + height;
    int x1 = static_cast<int>(std::min<long long>(xe, m_clipX1));
    int y1 = static_cast<int>(std::min<long long>(ye, m_clipY1));
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int row = y0; row < y1; ++row) {
        uint32_t* dst = m_colorTarget + static_cast<size_t>(row) * m_width;
        for (int col = x0; col < x1; ++col) {
            bool drawn;
            switch (blend) {
            case RasterBlend::kAlphaTest:
                drawn = BlendPixel<RasterBlend::kAlphaTest>(dst + col, argb, alphaReference);
                break;
            case RasterBlend::kAlpha:
                drawn = BlendPixel<RasterBlend::kAlpha>(dst + col, argb, alphaReference);
                break;
            case RasterBlend::kAdditive:
                drawn = BlendPixel<RasterBlend::kAdditive>(dst + col, argb, alphaReference);
                break;
            default:
                drawn = BlendPixel<RasterBlend::kOpaque>(dst + col, argb, alphaReference);
                break;
            }
            m_pixelsDrawn += drawn;
        }
    }
}

void Rasterizer::DrawSprite(const RasterSprite& s, const RasterState& state)
{
    if (Recording()) {
        Command& c = Record(CommandKind::kSprite);
        c.sprite = s;
        c.state = state;
        return;
    }
    DrawSpriteNow(s, state);
}

// Draws an upright textured rectangle, one sprite pixel at a time in steps of du and dv. The
// state's depth settings have no part in it. Texture coordinates are in texels here, unlike those
// of triangles, and may run backwards to mirror the picture.
void Rasterizer::DrawSpriteNow(const RasterSprite& s, const RasterState& state)
{
    const RasterTexture* tex = state.texture;
    if (!UsableTexture(tex))
        return;
    if (s.width <= 0 || s.height <= 0 || s.u0 == s.u1 || s.v0 == s.v1)
        return;
    int x0 = std::max(s.x, m_clipX0), y0 = std::max(s.y, m_clipY0);
    int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.x) + s.width, m_clipX1));
    int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.y) + s.height, m_clipY1));
    if (x0 >= x1 || y0 >= y1)
        return;
    // Texel coordinates are bounded so that stepping across the sprite stays
    // within 16.16.
    const float u0 = ClampCoordinate(s.u0), u1 = ClampCoordinate(s.u1);
    const float v0 = ClampCoordinate(s.v0), v1 = ClampCoordinate(s.v1);
    // Two different coordinates far outside the bounds can be clamped to the same value, which
    // leaves no texels to step over.
    if (u0 == u1 || v0 == v1)
        return;

    SpanContext ctx;
    ctx.color = m_colorTarget;
    ctx.pitch = m_width;
    ctx.alphaReference = state.alphaReference;
    // Clamp sampling to the texel rectangle so neighbouring pictures of the
    // same texture never bleed in.
    ctx.sampler.x0 = std::clamp(FloorToInt(std::min(u0, u1)), 0, tex->width - 1);
    // The last texel touched, inclusive: u from 10 to 20 gives the window 10 to 19, and 10.5 to
    // 20.5 gives 10 to 20. Taking the smaller and larger ends first makes this hold for mirrored
    // sprites too.
    ctx.sampler.x1 = std::clamp(static_cast<int>(std::ceil(std::max(u0, u1))) - 1, ctx.sampler.x0, tex->width - 1);
    ctx.sampler.y0 = std::clamp(FloorToInt(std::min(v0, v1)), 0, tex->height - 1);
    ctx.sampler.y1 = std::clamp(static_cast<int>(std::ceil(std::max(v0, v1))) - 1, ctx.sampler.y0, tex->height - 1);
    Attach(*tex, ctx.sampler);
    const uint32_t tint = s.tint;
    uint32_t ta = tint >> 24, tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
    // Blue comes first, the order of a pixel's bytes in memory from the lowest up.
    ctx.flatScale = _mm_setr_epi16(static_cast<short>(Scale256(tb)), static_cast<short>(Scale256(tg)),
                                   static_cast<short>(Scale256(tr)), static_cast<short>(Scale256(ta)), 0, 0, 0, 0);
    ctx.flatWhite = tint == 0xFFFFFFFFu;

    // Texels per pixel over the full sprite, not the clipped part, so that clipping or cutting
    // into bands does not change the scale. Negative when mirrored.
    const float du = (u1 - u0) / static_cast<float>(s.width);
    const float dv = (v1 - v0) / static_cast<float>(s.height);
    float scaleX = std::fabs(du), scaleY = std::fabs(dv);
    // At one texel per pixel in both directions, mirrored or not, the nearest texel is taken even
    // if the state asks for bilinear filtering.
    bool exact = scaleX == 1.0f && scaleY == 1.0f;
    bool minify = scaleX * scaleY > 1.0f;
    bool bilinear = !exact && (minify ? state.bilinearMinify : state.bilinearMagnify);
    SpriteSetup setup;
    // The unclipped origin goes along with the clipped range, because u0 and v0 belong to the
    // sprite's own corner. A sprite at x = -5 drawn from column 0 has to begin five steps into its
    // texels.
    setup.x = s.x;
    setup.y = s.y;
    setup.x0 = x0;
    setup.x1 = x1;
    setup.y0 = y0;
    setup.y1 = y1;
    setup.u0 = u0;
    setup.v0 = v0;
    setup.du = du;
    setup.dv = dv;
    const bool wide = WideAddressable(*tex);
    const SpriteFn fn = Kernels(wide).sprite(bilinear, state.blend);
    m_pixelsDrawn += fn(ctx, setup);
}
