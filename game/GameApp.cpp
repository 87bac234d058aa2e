#include "game/GameApp.h"

#include "framework/IEnvironment.h"
#include "framework/MessagePath.h"
#include "framework/PluginName.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/MeshData.h"
#include "game/player/BestResultsFile.h"
#include "game/states/GSAttract.h"
#include "game/states/GSMenu.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "game/replay/HeldValues.h"
#include "game/player/KeyBindings.h"
#include "game/formats/MeshFile.h"
#include "game/states/RendererUser.h"
#include "game/player/ScreenshotPath.h"
#include "gui/GuiEvent.h"
#include "gui/GuiRoot.h"
#include "imaging/DataPath.h"
#include "imaging/ShortFile.h"
#include "imaging/TextToInt64.h"
#include "platform/InputInjection.h"
#include "platform/SteppedClock.h"
#include "game/maths/GameRandom.h"
#include "platform/Win32Window.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The vertex formats the renderer draws the game's meshes with.
constexpr uint32_t kModelVertexFormat = kVertexPosition | kVertexNormal | kVertexColor | kVertexTexture;
constexpr uint32_t kCoinVertexFormat = kModelVertexFormat | kVertexSpecular;

int LoadMesh(IRenderer* renderer, const char* name)
{
    const char* path = DataPath("%s", name);
    std::unique_ptr<MeshData> mesh(path ? LoadMeshFile(path) : nullptr);
    if (!mesh) {
        std::fprintf(stderr, "quorrel: cannot read the mesh %s\n", MessagePath(path ? path : name).c_str());
        return 0;
    }
    return renderer->CreateMesh(mesh.get(), kModelVertexFormat);
}

void EchoShortFile(const char* path, void*)
{
    std::fprintf(stderr, "quorrel: the file %s ended early; it is shown as far as it goes\n", path);
}

} // namespace

IRenderer* GameApp::StartRenderer(const char* library)
{
    if (!SwitchRenderer(library)) {
        // The settings file names the renderer too: a path there is refused
        // by the switch before anything is loaded.
        if (const char* problem = PluginNameProblem(library))
            std::fprintf(stderr, "quorrel: refused the renderer plug-in %s: %s\n",
                         MessageText(MessageLibraryName(library)).c_str(), problem);
        else
            std::fprintf(stderr, "quorrel: cannot load the renderer plug-in %s\n",
                         MessageLibraryName(library).c_str());
        return nullptr;
    }
    IRenderer* renderer = GetRenderer();
    if (!renderer->Init(640, 480, 16, GetWindow(), 0, GetEnvironment())) {
        std::fprintf(stderr, "quorrel: the renderer plug-in %s could not start\n", MessageLibraryName(library).c_str());
        SwitchRenderer(nullptr);
        return nullptr;
    }
    return renderer;
}

void GameApp::Configure(const GameOptions& options)
{
    m_options = options;
    if (m_options.fixedDelta > 0)
        EnableSteppedClock(true);
    SetDrawFrames(!m_options.replay.noDraw);
    m_replay.SetRecording(m_options.replay.recordPath, !m_options.replay.autopilot);
}

std::string GameApp::ScreenshotPath(int32_t number)
{
    const char* folder = DataPath("%s", "");
    return ChooseScreenshotPath(folder != nullptr ? folder : "", number);
}

bool GameApp::InitInstance()
{
    if (!VarnekApp::InitInstance())
        return false;
    m_iconId = 106;
    m_appEvents.AddListener(&m_rendererSwitchListener);
    m_replay.HoldReads();
    m_settings.Load(Variables());
    HoldSettings();
    // What a write of the best results killed half-way left behind.
    if (UserFilesWritable())
        BestResultsFile::RemoveLeftovers();
    LoadKeyBindings(Variables());
    // The autopilot types the default keys, and its results are not the
    // player's.
    if (m_options.replay.autopilot) {
        ResetKeyBindings();
        SetPlayerResultsKept(false);
    }
    // The renderer named by the console variable `renderer` (the command line
    // or the settings set it); one that cannot start gives way to the
    // software renderer. Without a renderer there is no game: say why and
    // end with a failure code.
    // The command line and a fallback choose for this run only: the settings
    // keep the player's choice.
    if (!m_options.renderer.empty()) {
        Variables().Set(kRendererVariable, m_options.renderer);
        m_settings.KeepForThisRunOnly(kRendererVariable, m_options.renderer);
    }
    const std::string* chosen = Variables().Get(kRendererVariable);
    const std::string wanted = chosen && !chosen->empty() ? *chosen : std::string(kDefaultRenderer);
    IRenderer* renderer = StartRenderer(wanted.c_str());
    if (!renderer && wanted != kDefaultRenderer) {
        std::fprintf(stderr, "quorrel: the renderer plug-in %s could not start; drawing with %s\n",
                     MessageLibraryName(wanted.c_str()).c_str(), MessageLibraryName(kDefaultRenderer).c_str());
        renderer = StartRenderer(kDefaultRenderer);
        Variables().Set(kRendererVariable, kDefaultRenderer);
        m_settings.KeepForThisRunOnly(kRendererVariable, kDefaultRenderer);
    }
    if (!renderer) {
        m_exitCode = 1;
        return false;
    }
    SetUpRenderer(renderer);
    ApplyWindowSettings();
    // Data files that end early are named on standard error, as missing ones are.
    SetShortFileListener(&EchoShortFile, nullptr);
    LoadAssets();
    SetShortFileListener(nullptr, nullptr);
    m_reloadDue = false;

    GameRandom::Seed(m_replay.ChooseSeed(m_options.hasSeed, m_options.seed));

    if (!SwitchInput("ctrldrv.dll"))
        std::fprintf(stderr, "quorrel: cannot load the input plug-in %s; the keyboard will not work\n",
                     MessageLibraryName("ctrldrv.dll").c_str());
    m_replay.InputLoaded();
    // A verifying run is heard by nobody (its sound goes to the dummy
    // device); the game only ever sends sound, so it runs the same without.
    if (!m_options.replay.verify && !SwitchSound("audiodrv.dll"))
        std::fprintf(stderr, "quorrel: cannot load the sound plug-in %s; playing silently\n",
                     MessageLibraryName("audiodrv.dll").c_str());
    GameAssets& assets = GetGameAssets();
    if (ISound* sound = GetSound()) {
        sound->Init(GetEnvironment(), GetWindow(), 16);
        assets.coinSound = sound->LoadSound("data\\collectcoin.wav", 0, 1);
        assets.rollSound = sound->LoadSound("data\\roll.wav", 0, 1);
        assets.crackSound = sound->LoadSound("data\\eggcrack.wav", 0, 1);
        assets.chickenSound = sound->LoadSound("data\\chicken.wav", 0, 1);
        assets.roosterSound = sound->LoadSound("data\\rooster2.wav", 0, 1);
    }

    GuiRoot::Instance().AddListener(this);
    RefreshServices();
    PushState(new GSMenu(""));
    return true;
}

void GameApp::HoldSettings()
{
    // The settings the game acts on besides the keys (which the replay's
    // header holds): a playback starts from the recording's values, not the
    // watching player's.
    for (const char* name : {"attract", "last_road", "player_name"}) {
        const std::string* now = Variables().Get(name);
        const std::string had = now != nullptr ? *now : std::string();
        const std::string value = RunValues().Read(std::string("setting ") + name, [&had] { return had; });
        if (value != had)
            Variables().Set(name, value);
    }
}

void GameApp::SetUpRenderer(IRenderer* renderer)
{
    renderer->SetRenderState(kRenderStateMagnifyFilter, kFilterBilinear, 0);
    renderer->SetRenderState(kRenderStateMinifyFilter, kFilterBilinear, 0);
    const int32_t ambient[5] = {0, static_cast<int32_t>(0xFF808080u), 0, 0, 0};
    renderer->SetAmbient(ambient);
}

bool GameApp::RendererSwitchListener::OnEvent(const AppEvent* event)
{
    if (event->kind == kAppRendererSwitched)
        m_app.OnRendererSwitched();
    return false;
}

void GameApp::OnRendererSwitched()
{
    GameAssets& assets = GetGameAssets();
    // A second switch before the reload finds the places already empty.
    if (!m_reloadDue)
        m_droppedAssets = assets;
    m_reloadDue = true;
    assets.ForgetRendererObjects();
    GuiRoot::Instance().DropRendererObjects();
    RefreshServices();
}

void GameApp::ReloadRendererObjects()
{
    IRenderer* renderer = GetRenderer();
    if (!m_reloadDue || renderer == nullptr)
        return;
    m_reloadDue = false;
    SetUpRenderer(renderer);
    LoadAssets();
    GuiRoot::Instance().RestoreRendererObjects(GetGameAssets().ReplacementsOf(m_droppedAssets));
    m_droppedAssets = GameAssets();
    for (GameState* state : States())
        if (auto* user = dynamic_cast<RendererUser*>(state))
            user->SetUpRenderer(renderer);
}

void GameApp::LoadAssets()
{
    IRenderer* renderer = GetRenderer();
    GameAssets& assets = GetGameAssets();
    assets.eggMesh = LoadMesh(renderer, "data\\egg.t3d");
    assets.treeMesh = LoadMesh(renderer, "data\\xmas.t3d");
    assets.fenceMesh = LoadMesh(renderer, "data\\fence.t3d");
    assets.rockMesh = LoadMesh(renderer, "data\\rock.t3d");
    assets.moaiMesh = LoadMesh(renderer, "data\\moai.t3d");
    std::unique_ptr<MeshData> coin(BuildCoinMesh());
    assets.coinMesh = renderer->CreateMesh(coin.get(), kCoinVertexFormat);

    assets.bigFont = renderer->LoadFontImage("data\\baveuse 3d40c.igf", 0xFFFF00FF);
    assets.smallFont = renderer->LoadFont("data\\font.tga", kFontProportional | kFontCoverage, 0xFF000000);
    if (!assets.bigFont || !assets.smallFont)
        std::fprintf(stderr, "quorrel: cannot read a font from the data folder; text will be missing\n");

    struct TextureFile {
        Texture** slot;
        const char* name;
        uint32_t key;
    };
    const TextureFile textures[] = {
        {&assets.splatTexture, "data\\splat.tga", 0},        {&assets.titleTexture, "data\\title.tga", 0},
        {&assets.title2Texture, "data\\title2.tga", 0},      {&assets.fxTexture, "data\\fx.tga", 0},
        {&assets.eggsTexture, "data\\eggs.png", 0xFFFF00FF}, {&assets.shadowTexture, "data\\shadow.tga", 0},
        {&assets.grassTexture, "data\\grass.igf", 0},        {&assets.starTexture, "data\\starh.tga", 0},
    };
    for (const TextureFile& file : textures) {
        *file.slot = renderer->LoadTexture(file.name, 0, file.key);
        if (*file.slot == nullptr)
            std::fprintf(stderr, "quorrel: cannot read the picture %s\n", MessagePath(file.name).c_str());
    }
}

void GameApp::OnDestroy()
{
    // A recording asked for that cannot be written fails the run.
    if (!m_replay.Finish() && m_exitCode == 0)
        m_exitCode = 1;
    if (m_options.replay.autopilot && !m_replay.IsPlayingBack())
        m_autopilot.Summarize();
    m_appEvents.RemoveListener(&m_rendererSwitchListener);
    GuiRoot::Instance().RemoveListener(this);
    PopAllStates();
    GetGameServices() = GameServices();
}

void GameApp::RefreshServices()
{
    GameServices& services = GetGameServices();
    services.renderer = GetRenderer();
    services.sound = GetSound();
    services.input = GetInput();
    services.app = this;
    services.variables = &Variables();
}

void GameApp::ApplyWindowSettings()
{
    const std::string* width = Variables().Get("window_width");
    const std::string* height = Variables().Get("window_height");
    if (width != nullptr && height != nullptr) {
        const int64_t w = TextToInt64(width->c_str(), 10);
        const int64_t h = TextToInt64(height->c_str(), 10);
        if (w >= 320 && h >= 240 && w <= 16384 && h <= 16384 && (w != 640 || h != 480))
            SetWindowPos(GetWindow(), nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h),
                         SWP_NOMOVE | SWP_NOZORDER);
    }
    const std::string* fullscreen = Variables().Get("fullscreen");
    if (fullscreen != nullptr && *fullscreen == "1" && GetRenderer() != nullptr)
        GetRenderer()->ToggleFullscreen();
}

void GameApp::TrackWindowSettings()
{
    // The window's size is kept while it is a window; full screen has the
    // screen's.
    const std::string* fullscreen = Variables().Get("fullscreen");
    // The drawing surface keeps its size; the window around it is what the
    // player sizes.
    RECT frame = {};
    if ((fullscreen == nullptr || *fullscreen != "1") && GetWindow() != nullptr && GetWindowRect(GetWindow(), &frame) &&
        frame.right > frame.left && frame.bottom > frame.top) {
        const std::string w = std::to_string(frame.right - frame.left);
        const std::string h = std::to_string(frame.bottom - frame.top);
        const std::string* oldW = Variables().Get("window_width");
        const std::string* oldH = Variables().Get("window_height");
        if ((oldW != nullptr || w != "640") && (oldW == nullptr || *oldW != w))
            Variables().Set("window_width", w);
        if ((oldH != nullptr || h != "480") && (oldH == nullptr || *oldH != h))
            Variables().Set("window_height", h);
    }
    // The autopilot types the default keys whatever the player has bound.
    if (!m_options.replay.autopilot)
        LoadKeyBindings(Variables());
    m_settings.SaveIfChanged(Variables());
}

void GameApp::Draw(IRenderer* renderer)
{
    ReloadRendererObjects();
    RefreshServices();
    renderer->Clear(1, 1);
    GameAssets& assets = GetGameAssets();
    assets.DrawBackground(renderer);
    for (GameState* state : States())
        state->Render(renderer);

    GuiRoot& gui = GuiRoot::Instance();
    gui.SetRenderer(renderer);
    gui.SetScreenSize(renderer->GetWidth(), renderer->GetHeight());
    gui.Render();
}

void GameApp::Update(float seconds)
{
    ReloadRendererObjects();
    RefreshServices();
    GetGameAssets().UpdateBackground(seconds, GetRenderer());
    GuiRoot::Instance().Update(seconds);

    TrackWindowSettings();
    ++m_passes;
    RunInputScript();
    if (m_options.replay.autopilot && !m_replay.IsPlayingBack())
        m_autopilot.Type(GetWindow());
    m_replay.EndOfPass();
    if (m_options.fixedDelta > 0)
        AdvanceSteppedClock(m_options.fixedDelta);
    if (m_options.frames > 0 && m_passes >= m_options.frames)
        RequestQuit(0);
}

void GameApp::Tick()
{
    // The loop has already given the top state its Tick. Escape during the
    // title screen's demo only ends the demo.
    if (GameKeyPressed(kKeyEscape) && !AttractShowing())
        RequestQuit(0);
    if (m_options.replay.autopilot && !m_replay.IsPlayingBack())
        m_autopilot.Decide(*this);
}

float GameApp::PassTime(float measured)
{
    return m_replay.PassTime(measured);
}

LRESULT GameApp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A replay plays as recorded: of the keyboard's keys only Escape counts,
    // and stops it; nothing typed reaches the console (the replay types the
    // recorded lines).
    if (m_replay.IsPlayingBack() && (message == WM_SYSKEYDOWN || message == WM_KEYDOWN || message == WM_CHAR)) {
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
            RequestQuit(0);
        return DefWindowProcA(GetWindow(), message, wParam, lParam);
    }
    // Enter in the console carries the typed line out.
    if (message == WM_CHAR && wParam == '\r' && IsConsoleOpen())
        m_replay.ConsoleLineTyped(m_consoleInput);
    // Alt+Enter also flips the remembered full-screen setting.
    if (message == WM_SYSKEYDOWN && wParam == VK_RETURN && GetRenderer() != nullptr) {
        const std::string* fullscreen = Variables().Get("fullscreen");
        Variables().Set("fullscreen", fullscreen != nullptr && *fullscreen == "1" ? "0" : "1");
    }
    return VarnekApp::WindowProc(message, wParam, lParam);
}

void GameApp::RunInputScript()
{
    // Keys tapped in the previous pass are released now, so that the input
    // plug-in has seen them down for one update.
    for (const std::string& key : m_keysToRelease)
        InjectKey(GetWindow(), key.c_str(), false);
    m_keysToRelease.clear();
    for (const ScriptedAction& action : m_options.input) {
        if (action.pass != m_passes)
            continue;
        switch (action.kind) {
        case ScriptedAction::kDown:
            InjectKey(GetWindow(), action.value.c_str(), true);
            break;
        case ScriptedAction::kUp:
            InjectKey(GetWindow(), action.value.c_str(), false);
            break;
        case ScriptedAction::kTap:
            InjectKey(GetWindow(), action.value.c_str(), true);
            m_keysToRelease.push_back(action.value);
            break;
        case ScriptedAction::kText:
            InjectText(GetWindow(), action.value.c_str());
            break;
        }
    }
}
