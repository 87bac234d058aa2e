// Frames like the game's, drawn by the software renderer at 640 x 480: the
// menu (background tiles, title sprites, a large sprite, text) and the play
// scene (background, perspective road, lit meshes with shadows, text), each
// with every kernel width the processor has (or the one chosen),
// on one thread and on two; the play scene also at twice the size.
// The same frames drawn by the OpenGL renderer (BM_Gl...) on an Xvfb the
// benchmark starts, so on Mesa's software OpenGL, in a 640 x 480 window and
// in a 1920 x 1080 one (drawn at 1440 x 1080).
#include "drivers/gfxdrv/GfxDriver.h"
#include "drivers/rendercore/RowMatrix.h"
#include "drivers/glgfxdrv/GlDriver.h"
#include "platform/Presentation.h"
#include "platform/Win32Window.h"
#include "tests/support/XvfbDisplay.h"

#include "framework/IEnvironment.h"
#include "framework/plugins/Light.h"
#include "framework/plugins/MeshData.h"
#include "framework/plugins/TextureRegion.h"
#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

std::unique_ptr<CImageData> MakeImage(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    auto image = std::make_unique<CImageData>();
    image->Create(w, h, A8R8G8B8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(image->GetRow(y))[x] = pixel(x, y);
    return image;
}

using rowmatrix::Identity;

struct Vec {
    float x, y, z;
};

MeshData Sphere(float r, int slices, int stacks, uint32_t colour)
{
    MeshData mesh;
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            float t = kPi * j / stacks, p = 2 * kPi * i / slices;
            mesh.AddVertex(r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t));
        }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            int a = j * (slices + 1) + i, b = a + 1, c = a + slices + 1, d = c + 1;
            int tri[2][3] = {{a, c, b}, {b, c, d}};
            for (auto& t : tri) {
                MeshFace f;
                for (int k = 0; k < 3; ++k) {
                    const MeshVertex& v = mesh.vertices[t[k]];
                    f.index[k] = t[k];
                    f.normal[k][0] = v.x / r;
                    f.normal[k][1] = v.y / r;
                    f.normal[k][2] = v.z / r;
                    f.color[k] = colour;
                }
                mesh.AddFace(f);
            }
        }
    return mesh;
}

template <class Driver>
class SceneSet {
public:
    explicit SceneSet(HWND window = nullptr)
    {
        ready = driver.Init(640, 480, 16, window, 0, GetEnvironment());
        driver.SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
        driver.SetRenderState(kRenderStateMinifyFilter, kFilterBilinear, 0);
        int32_t ambient[5] = {0, static_cast<int32_t>(0xFF808080), 0, 0, 0};
        driver.SetAmbient(ambient);
        star = driver.CreateTextureFromImage(MakeImage(128, 128,
                                                       [](int x, int y) -> uint32_t {
                                                           float dx = x - 63.5f, dy = y - 63.5f;
                                                           float r = std::sqrt(dx * dx + dy * dy);
                                                           float a = std::atan2(dy, dx);
                                                           float edge = 40 + 20 * std::cos(5 * a);
                                                           uint32_t alpha = r < edge ? 255 : (r < edge + 4 ? 128 : 0);
                                                           return (alpha << 24) | 0xFFE080;
                                                       })
                                                 .get(),
                                             nullptr, 0);
        title = driver.CreateTextureFromImage(
            MakeImage(512, 128,
                      [](int x, int y) -> uint32_t { return ((x / 16 + y / 16) & 1) ? 0xFFF04020 : 0x00000000; })
                .get(),
            nullptr, 0);
        eggs = driver.CreateTextureFromImage(
            MakeImage(256, 256, [](int x, int y) { return 0xFF000000u | (x << 16) | (y << 8) | 0x80u; }).get(), nullptr,
            0xFFFF00FF);
        grass = driver.CreateTextureFromImage(
            MakeImage(64, 64, [](int x, int y) -> uint32_t { return 0xFF206010u + (((x * 7 + y * 13) % 32) << 8); })
                .get(),
            nullptr, 0);
        shadow = driver.CreateTextureFromImage(MakeImage(32, 32,
                                                         [](int x, int y) -> uint32_t {
                                                             float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
                                                             uint32_t a =
                                                                 d >= 1 ? 0 : static_cast<uint32_t>((1 - d) * 255);
                                                             return a << 24;
                                                         })
                                                   .get(),
                                               nullptr, 0);
        // The large font: a 512 x 192 picture of 32 x 32 cells keyed on magenta.
        std::string fontPath = std::string("/tmp/bench-renderer-font-") + std::to_string(getpid()) + ".tga";
        auto fontPicture = MakeImage(512, 192, [](int x, int y) -> uint32_t {
            int cx = x % 32, cy = y % 32, c = 32 + (y / 32) * 16 + x / 32;
            bool ink = c != ' ' && cx < 14 + c % 10 && cy > 4 && cy < 28 && ((cx + cy + c) % 5 != 0);
            return ink ? 0xFFFFD040 : 0xFFFF00FF;
        });
        GetImageLoader()->GetFormat("TGA Image")->Save(fontPath.c_str(), fontPicture.get(), nullptr);
        font = driver.LoadFontImage(fontPath.c_str(), 0xFFFF00FF);
        std::remove(fontPath.c_str());
        if (!font)
            font = driver.CreateDefaultFont();
        for (int i = 0; i < 4; ++i) {
            MeshData m = Sphere(0.4f, 16, 10, 0xFFFFFFFF - 0x303000 * i); // 320 triangles
            meshes[i] = driver.CreateMesh(&m, kVertexPosition | kVertexNormal | kVertexColor | kVertexTexture);
        }
    }

    void Background(float angle)
    {
        float proj[16], id[16];
        Identity(id);
        rowmatrix::Ortho(proj, 640, 480);
        driver.SetTransform(0, id);
        driver.SetTransform(1, proj);
        driver.SetTransform(2, id);
        driver.SetBlendMode(kBlendAlphaFill);
        driver.SetRenderState(kRenderStateDepthOff, 1, 0);
        TextureRegion region;
        region.texture = star;
        region.width = region.height = 128;
        region.flags = kRegionAlphaBlend | kRegionSmooth;
        region.UpdateCoordinates();
        float a = -angle * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
        for (int col = 0; col < 20; col += 2)
            for (int row = 0; 40 + 55 * row < 480; ++row) {
                float cx = 40.0f + 30.0f * (col + row % 2), cy = 40.0f + 55.0f * row;
                const float k[4][2] = {{-37, -37}, {37, -37}, {-37, 37}, {37, 37}};
                float p[4][3];
                for (int i = 0; i < 4; ++i) {
                    p[i][0] = cx + k[i][0] * c - k[i][1] * s;
                    p[i][1] = cy + k[i][0] * s + k[i][1] * c;
                    p[i][2] = 1.0f;
                }
                driver.DrawQuad(p[0], p[1], p[2], p[3], &region, 0x80808080, 0, 0, 0, -1);
            }
    }

    void Text(int lines)
    {
        driver.SetBlendMode(kBlendAlpha);
        static const char* kLines[] = {"P PLAY",      "N CHOOSE ROAD", "ESC QUIT",       "COINS: 12",
                                       "Road No. 12", "GET READY",     "HIGH SCORES 42", "WELL DONE"};
        for (int i = 0; i < lines; ++i) {
            std::string text = kLines[i % 8];
            driver.DrawText(font, 150, 150 + 30 * i, &text, 0xFFFFFFFF, 0);
        }
    }

    void Menu(float angle)
    {
        driver.BeginFrame();
        driver.SetRenderState(kRenderStateBackground, 0xFF5A8A96, 0);
        driver.Clear(1, 1);
        Background(angle);
        driver.SetBlendMode(kBlendAlpha);
        TextureRegion t;
        t.texture = title;
        t.width = 512;
        t.height = 128;
        t.UpdateCoordinates();
        driver.DrawSprite(64, 10, &t, 0xFFFFFFFF, -1, -1, -1, 0);
        driver.DrawSprite(120, 100, &t, 0xFFFFFFFF, 400, 60, -1, 0);
        TextureRegion e;
        e.texture = eggs;
        e.width = e.height = 256;
        e.UpdateCoordinates();
        driver.DrawSprite(370, 200, &e, 0xFFFFFFFF, -1, -1, -1, 0);
        Text(8);
        driver.EndFrame();
    }

    // The parts of the play frame, for measuring them one by one.
    enum Part {
        kBackground = 1,
        kRoad = 2,
        kMeshes = 4,
        kAll = 7
    };

    void Play(float angle, int parts = kAll)
    {
        driver.BeginFrame();
        driver.SetRenderState(kRenderStateBackground, 0xFF5A8A96, 0);
        driver.Clear(1, 1);
        if (parts & kBackground)
            Background(angle);
        driver.SetRenderState(kRenderStateLightingOff, 0, 0);
        driver.SetRenderState(kRenderStateAlphaReference, 0, 0);
        driver.SetRenderState(kRenderStateCull, kCullNone, 0);
        float proj[16], view[16], world[16];
        rowmatrix::Perspective(proj, kPi / 4, 640.0f / 480.0f, 1, 100);
        Vec egg{0, 18.5f, 0.4f};
        const float eye[3] = {egg.x, egg.y + 4.5f, egg.z + 7}, at[3] = {egg.x, egg.y - 3.5f, egg.z}, up[3] = {0, -1, 1};
        rowmatrix::LookAt(view, eye, at, up);
        Identity(world);
        driver.SetTransform(0, world);
        driver.SetTransform(1, proj);
        driver.SetTransform(2, view);
        driver.SetRenderState(kRenderStateDepthOff, 0, 0);
        driver.SetBlendMode(kBlendOpaque);
        TextureRegion g;
        g.texture = grass;
        g.width = g.height = 64;
        g.UpdateCoordinates();
        for (int x = 0; x < ((parts & kRoad) ? 9 : 0); ++x)
            for (int y = 1; y <= 21; ++y) {
                float x0 = x - 4.5f, x1 = x0 + 1;
                float a[3] = {x0, float(y), 0}, b[3] = {x1, float(y), 0}, c[3] = {x0, float(y + 1), 0},
                      d[3] = {x1, float(y + 1), 0};
                driver.DrawQuad(a, b, c, d, &g, 0xFFFFFFFF, 0, 0, 0, -1);
            }
        Vec objects[40];
        for (int i = 0; i < 40; ++i)
            objects[i] = {float(i % 9) - 4.0f, 2.0f + (i * 7 % 20), 0};
        driver.SetBlendMode(kBlendAlphaSprite);
        TextureRegion s;
        s.texture = shadow;
        s.width = s.height = 32;
        s.UpdateCoordinates();
        for (const Vec& o : objects) {
            float a[3] = {o.x - 0.2f, o.y - 0.2f, 0.01f}, b[3] = {o.x + 0.2f, o.y - 0.2f, 0.01f},
                  c[3] = {o.x - 0.2f, o.y + 0.2f, 0.01f}, d[3] = {o.x + 0.2f, o.y + 0.2f, 0.01f};
            driver.DrawQuad(a, b, c, d, &s, 0x80000000, 0, 0, 0, -1);
        }
        Light light{3, 0xFFA0A0A0, 0xFFFFFFFF, 0xFF303030, {0, 0, 0}, {0.8f, -1, -3}};
        driver.SetLight(0, &light);
        driver.SetBlendMode(kBlendAlphaTest);
        for (int i = 0; i < ((parts & kMeshes) ? 40 : 0); ++i) {
            world[12] = objects[i].x;
            world[13] = objects[i].y;
            world[14] = 0.4f;
            driver.SetTransform(0, world);
            driver.DrawMesh(meshes[i % 4], 0, 0);
        }
        Text(3);
        driver.EndFrame();
    }

    Driver driver;
    bool ready = false;
    Texture *star = nullptr, *title = nullptr, *eggs = nullptr, *grass = nullptr, *shadow = nullptr;
    IFont* font = nullptr;
    int meshes[4] = {};
};

using Scenes = SceneSet<GfxDriver>;

Scenes& SharedScenes()
{
    static Scenes scenes;
    return scenes;
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Draws frames with `frame` and reports, besides the wall-clock time, the
// processor time along the frame's longest path ("path_ms"): the calling
// thread's, with its own band's time replaced by the slowest band's. On a
// busy machine, where the threads wait for processors, it tells what the
// frame takes on idle cores.
template <class Frame>
void MeasureFrames(benchmark::State& state, int width, int threads, int scale, Frame frame)
{
    Rasterizer::SetKernelWidth(width);
    Scenes& s = SharedScenes();
    s.driver.SetThreads(threads);
    // Scale 0: the automatic scale for a 1920 x 1080 screen, 1440 x 1080.
    s.driver.SetShownSize(scale == GfxDriver::kAutoScale ? 1440 : 0, scale == GfxDriver::kAutoScale ? 1080 : 0);
    s.driver.SetScale(scale);
    float angle = 0;
    double path = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        frame(s, angle);
        path += ThreadSeconds() - start;
        const std::vector<double>& bands = s.driver.BackBuffer().BandSeconds();
        if (!bands.empty())
            path += *std::max_element(bands.begin(), bands.end()) - bands[0];
        angle += 1.0f;
        benchmark::DoNotOptimize(s.driver.BackBuffer().Pixels());
    }
    state.counters["path_ms"] = benchmark::Counter(path * 1e3, benchmark::Counter::kAvgIterations);
}

void MenuFrame(benchmark::State& state, int width, int threads)
{
    MeasureFrames(state, width, threads, 1, [](Scenes& s, float angle) { s.Menu(angle); });
}

void PlayFrame(benchmark::State& state, int width, int threads, int parts, int scale)
{
    MeasureFrames(state, width, threads, scale, [parts](Scenes& s, float angle) { s.Play(angle, parts); });
}

// The kernel widths to measure: the one VARNEK_KERNEL_WIDTH (or
// --kernel-width=N) names, else every width the processor has.
std::vector<int> KernelWidths(const char* chosen)
{
    std::vector<int> widths;
    if (chosen != nullptr && *chosen != '\0') {
        const int width = std::atoi(chosen);
        if (width != 1 && width != 8 && width != 16) {
            std::fprintf(stderr, "bench-renderer: kernel width %s is not 1, 8 or 16\n", chosen);
            return widths;
        }
        if (width > Rasterizer::WidestKernel()) {
            std::fprintf(stderr, "bench-renderer: this processor has no %d-pixel kernels\n", width);
            return widths;
        }
        widths.push_back(width);
        return widths;
    }
    for (int width : {16, 8, 1})
        if (width <= Rasterizer::WidestKernel())
            widths.push_back(width);
    return widths;
}

// Takes --NAME=VALUE out of the arguments; returns VALUE, or the
// environment variable's value, or null.
const char* TakeOption(int& argc, char** argv, const char* name, const char* environmentName)
{
    const std::string prefix = std::string("--") + name + "=";
    const char* value = nullptr;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value != nullptr ? value : std::getenv(environmentName);
}

// The thread counts to measure: the one VARNEK_RENDER_THREADS (or
// --threads=N) names, else one and two.
std::vector<int> ThreadCounts(const char* chosen)
{
    if (chosen == nullptr || *chosen == '\0')
        return {1, 2};
    const int threads = std::atoi(chosen);
    if (threads < 1 || threads > Rasterizer::kMaxThreads) {
        std::fprintf(stderr, "bench-renderer: %s threads is not 1..%d\n", chosen, Rasterizer::kMaxThreads);
        return {};
    }
    return {threads};
}

// The best of the repetitions: the least disturbed by other work.
double Least(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void Register(const std::vector<int>& widths, const std::vector<int>& threadCounts)
{
    for (int width : widths)
        for (int threads : threadCounts) {
            const std::string suffix = "/width:" + std::to_string(width) + "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(("MenuFrame" + suffix).c_str(), MenuFrame, width, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(7)
                ->ComputeStatistics("min", Least)
                ->ReportAggregatesOnly(true);
            // The whole frame, then (one thread) what each part adds to the
            // rest (clear, shadows, text): 0 = none, 1 = background, 2 =
            // road, 4 = meshes.
            for (int parts :
                 {int(Scenes::kAll), 0, int(Scenes::kBackground), int(Scenes::kRoad), int(Scenes::kMeshes)}) {
                if (parts != Scenes::kAll && threads != 1)
                    continue;
                benchmark::RegisterBenchmark(("PlayFrame" + suffix + "/parts:" + std::to_string(parts)).c_str(),
                                             PlayFrame, width, threads, parts, 1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Repetitions(7)
                    ->ComputeStatistics("min", Least)
                    ->ReportAggregatesOnly(true);
            }
            // The whole frame drawn at twice the size (1280 x 960) and at
            // the automatic scale of a 1920 x 1080 screen (1440 x 1080).
            for (int scale : {2, int(GfxDriver::kAutoScale)})
                benchmark::RegisterBenchmark(("PlayFrame" + suffix + "/parts:7/scale:" +
                                              (scale == GfxDriver::kAutoScale ? std::string("auto")
                                                                              : std::to_string(scale)))
                                                 .c_str(),
                                             PlayFrame, width, threads, int(Scenes::kAll), scale)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Repetitions(7)
                    ->ComputeStatistics("min", Least)
                    ->ReportAggregatesOnly(true);
        }
}

// ---- the OpenGL renderer ------------------------------------------------------

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The X display of the benchmarks that need a screen: an Xvfb of 1920 x
// 1080, started once. The server ends with the program (the windows, left
// to the end, only lose their connection then).
bool DisplayStarted()
{
    static XvfbDisplay display(1920, 1080);
    return display.Started();
}

HWND BenchWindow(int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "RendererBench";
        RegisterClassA(&windowClass);
        registered = true;
    }
    return CreateWindowExA(0, "RendererBench", "RendererBench", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

// The OpenGL scenes in a window of the given width (640 or 1920, 4:3 or
// 16:9); null when there is no Xvfb or no OpenGL. Each scene is drawn
// twice first, so that no repetition pays for compiling shaders.
SceneSet<GlDriver>* GlScenes(int windowWidth)
{
    static SceneSet<GlDriver>* scenes[2] = {};
    if (!DisplayStarted())
        return nullptr;
    const int slot = windowWidth == 640 ? 0 : 1;
    if (!scenes[slot]) {
        SceneSet<GlDriver>* set = new SceneSet<GlDriver>(BenchWindow(windowWidth, windowWidth == 640 ? 480 : 1080));
        for (int i = 0; set->ready && i < 2; ++i) {
            set->Menu(0);
            set->Play(0);
            set->driver.Finish();
        }
        scenes[slot] = set;
    }
    return scenes[slot]->ready ? scenes[slot] : nullptr;
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The present step alone: a finished frame handed to a 1440 x 1080 window
// on the Xvfb, by each route (0 SDL's accelerated renderer, here Mesa's
// software OpenGL; 1 SDL's software renderer; 2 the window's surface scaled
// by the platform), from 640 x 480 (scaled, filtered) or from 1440 x 1080
// (a frame drawn at the screen's size: copied). No waiting for the refresh.
// Besides the wall-clock time, cpu_ms: the processor time of every thread
// of this process (the X server's own work not counted). The OpenGL route
// goes last: once Mesa has started, its threads take processor time of
// their own, which would count against the routes measured after it.
void BM_PresentFrame(benchmark::State& state)
{
    static const PresentRoute kRoutes[] = {PresentRoute::Renderer, PresentRoute::SoftwareRenderer,
                                           PresentRoute::WindowSurface};
    static HWND windows[3] = {};
    const int route = static_cast<int>(state.range(0));
    const int frameWidth = static_cast<int>(state.range(1));
    const int frameHeight = frameWidth * 3 / 4;
    if (!DisplayStarted()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    SetVsync(false);
    if (windows[route] == nullptr) {
        SetPresentRoute(kRoutes[route]);
        windows[route] = BenchWindow(1440, 1080);
        SetPresentRoute(PresentRoute::Automatic);
    }
    HWND window = windows[route];
    if (window == nullptr || WindowPresentRoute(window) != kRoutes[route]) {
        state.SkipWithError("the route is not available");
        return;
    }
    std::vector<uint32_t> frame(static_cast<size_t>(frameWidth) * frameHeight);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    PresentFrame(window, frame.data(), frameWidth, frameHeight, frameWidth);
    double cpu = 0;
    for (auto _ : state) {
        frame[0] += 1;
        const double start = ProcessSeconds();
        PresentFrame(window, frame.data(), frameWidth, frameHeight, frameWidth);
        cpu += ProcessSeconds() - start;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentFrame)
    ->ArgNames({"route", "frame"})
    ->Args({2, 640})
    ->Args({2, 1440})
    ->Args({1, 640})
    ->Args({0, 640})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);

void BM_GlMenuFrame(benchmark::State& state)
{
    SceneSet<GlDriver>* s = GlScenes(static_cast<int>(state.range(0)));
    if (!s) {
        state.SkipWithError("no Xvfb or no OpenGL 3.3");
        return;
    }
    float angle = 0;
    for (auto _ : state) {
        s->Menu(angle);
        angle += 1.0f;
        s->driver.Finish();
    }
    state.counters["target_width"] = s->driver.TargetWidth();
}
// 640: the surface's own size; 1920: a full-HD window, drawn at 1440 x 1080.
BENCHMARK(BM_GlMenuFrame)
    ->Arg(640)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);

void BM_GlPlayFrame(benchmark::State& state)
{
    SceneSet<GlDriver>* s = GlScenes(static_cast<int>(state.range(0)));
    if (!s) {
        state.SkipWithError("no Xvfb or no OpenGL 3.3");
        return;
    }
    float angle = 0;
    for (auto _ : state) {
        s->Play(angle);
        angle += 1.0f;
        s->driver.Finish();
    }
    state.counters["target_width"] = s->driver.TargetWidth();
}
BENCHMARK(BM_GlPlayFrame)
    ->Arg(640)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ReportAggregatesOnly(true);

} // namespace

// Options besides the library's: --kernel-width=1|8|16 (or the environment
// variable VARNEK_KERNEL_WIDTH) measures that width alone, --threads=N (or
// VARNEK_RENDER_THREADS) that many drawing threads alone. The times are
// wall-clock times: the frame's, whatever its threads add up to.
int main(int argc, char** argv)
{
    const std::vector<int> widths = KernelWidths(TakeOption(argc, argv, "kernel-width", "VARNEK_KERNEL_WIDTH"));
    const std::vector<int> threads = ThreadCounts(TakeOption(argc, argv, "threads", "VARNEK_RENDER_THREADS"));
    if (widths.empty() || threads.empty())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Register(widths, threads);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
