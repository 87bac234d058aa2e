#include "game/GameApp.h"

#include "framework/IEnvironment.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/MeshData.h"
#include "game/GSMenu.h"
#include "game/GameAssets.h"
#include "game/GameKeys.h"
#include "game/GameServices.h"
#include "game/MeshFile.h"
#include "gui/GuiEvent.h"
#include "gui/GuiRoot.h"
#include "imaging/DataPath.h"
#include "imaging/ShortFile.h"
#include "platform/InputInjection.h"
#include "platform/TestClock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The vertex formats the renderer draws the game's meshes with.
constexpr uint32_t kModelVertexFormat = 0x152;
constexpr uint32_t kCoinVertexFormat = 0x1D2;

int LoadMesh(IRenderer* renderer, const char* name)
{
    const char* path = DataPath("%s", name);
    std::unique_ptr<MeshData> mesh(path ? LoadMeshFile(path) : nullptr);
    if (!mesh) {
        std::fprintf(stderr, "quorrel: cannot read the mesh %s\n", path ? path : name);
        return 0;
    }
    return renderer->CreateMesh(mesh.get(), kModelVertexFormat);
}

void EchoShortFile(const char* path, void*)
{
    std::fprintf(stderr, "quorrel: the file %s ended early; it is shown as far as it goes\n", path);
}

} // namespace

void GameApp::Configure(const GameOptions& options)
{
    m_options = options;
    if (m_options.fixedDelta > 0)
        EnableTestClock(true);
}

bool GameApp::InitInstance()
{
    if (!VarnekApp::InitInstance())
        return false;
    m_iconId = 106;
    // Without a renderer there is no game: say why and end with a failure code.
    if (!SwitchRenderer("gfxdrv.dll")) {
        std::fprintf(stderr, "quorrel: cannot load the renderer plug-in gfxdrv.dll\n");
        m_exitCode = 1;
        return false;
    }
    IRenderer* renderer = GetRenderer();
    if (!renderer->Init(640, 480, 16, GetWindow(), 0, GetEnvironment())) {
        std::fprintf(stderr, "quorrel: the renderer plug-in could not start\n");
        m_exitCode = 1;
        return false;
    }
    renderer->SetRenderState(22, 26, 0);
    renderer->SetRenderState(23, 26, 0);
    const int32_t ambient[5] = {0, static_cast<int32_t>(0xFF808080u), 0, 0, 0};
    renderer->SetAmbient(ambient);

    // Data files that end early are named on standard error, as missing ones are.
    SetShortFileListener(&EchoShortFile, nullptr);
    LoadAssets();
    SetShortFileListener(nullptr, nullptr);

    if (m_options.hasSeed)
        srand(m_options.seed);
    else
        srand(static_cast<unsigned>(time(nullptr)));

    if (!SwitchInput("ctrldrv.dll"))
        std::fprintf(stderr, "quorrel: cannot load the input plug-in ctrldrv.dll; the keyboard will not work\n");
    if (!SwitchSound("audiodrv.dll"))
        std::fprintf(stderr, "quorrel: cannot load the sound plug-in audiodrv.dll; playing silently\n");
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
    assets.smallFont = renderer->LoadFont("data\\font.tga", 34, 0xFF000000);
    if (!assets.bigFont || !assets.smallFont)
        std::fprintf(stderr, "quorrel: cannot read a font from the data folder; text will be missing\n");

    struct TextureFile {
        Texture** slot;
        const char* name;
        uint32_t key;
    };
    const TextureFile textures[] = {
        {&assets.splatTexture, "data\\splat.tga", 0},   {&assets.titleTexture, "data\\title.tga", 0},
        {&assets.title2Texture, "data\\title2.tga", 0}, {&assets.fxTexture, "data\\fx.tga", 0},
        {&assets.eggsTexture, "data\\eggs.png", 0xFFFF00FF}, {&assets.shadowTexture, "data\\shadow.tga", 0},
        {&assets.grassTexture, "data\\grass.igf", 0},   {&assets.starTexture, "data\\starh.tga", 0},
    };
    for (const TextureFile& file : textures) {
        *file.slot = renderer->LoadTexture(file.name, 0, file.key);
        if (*file.slot == nullptr)
            std::fprintf(stderr, "quorrel: cannot read the picture %s\n", file.name);
    }
}

void GameApp::OnDestroy()
{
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
}

void GameApp::Draw(IRenderer* renderer)
{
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
    RefreshServices();
    GetGameAssets().UpdateBackground(seconds, GetRenderer());
    GuiRoot::Instance().Update(seconds);

    ++m_passes;
    RunInputScript();
    if (m_options.fixedDelta > 0)
        AdvanceTestClock(m_options.fixedDelta);
    if (m_options.frames > 0 && m_passes >= m_options.frames)
        RequestQuit(0);
}

void GameApp::Tick()
{
    // The loop has already given the top state its Tick.
    if (GameKeyPressed(kKeyEscape))
        RequestQuit(0);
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
