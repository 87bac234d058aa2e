// hello: a complete small program on the Varnek framework alone. A title
// state with a Start button, and a play state in which a textured quad
// follows the arrow keys at the speed of the console variable "speed"
// (F11 opens the console: "speed=400"). The states are registered by name and
// switched through the global queue; the quad's picture is read by a picture
// format handler of the program's own (".pix", a text picture).
//
//   hello [--frames N] [--demo]
//     --frames N  quit after N passes of the main loop, each 0.05 s long,
//                 and print the state and the quad's place
//     --demo      press Start and hold Right by itself (for headless runs)
#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/GameState.h"
#include "framework/IEnvironment.h"
#include "framework/VarnekApp.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/TextureRegion.h"
#include "gui/Button.h"
#include "gui/GuiEvent.h"
#include "gui/GuiRoot.h"
#include "imaging/CFormat.h"
#include "platform/InputInjection.h"
#include "platform/SteppedClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// --- A picture format handler: "W H" and then H rows of W characters. ---
class PixFormat : public CFormat {
public:
    PixFormat() { Register(); }
    bool CanLoad(const char* fileName) override { return HasExtension(fileName, "PIX"); }
    bool CanSave(const CImageData*) override { return false; }
    const char* GetName() override { return "PIX Text Picture"; }
    const char* GetFilter() override { return "*.pix"; }
    bool Save(const char*, const CImageData*, const CImageData*) override { return false; }

    ImageFrameList* LoadFrames(const char* fileName) override
    {
        std::ifstream in(fileName);
        int width = 0, height = 0;
        if (!(in >> width >> height) || width < 1 || height < 1 || width > 256 || height > 256)
            return nullptr;
        CImageData* image = new CImageData;
        if (!image->Create(width, height, A8R8G8B8)) {
            delete image;
            return nullptr;
        }
        std::string row;
        for (int y = 0; y < height; ++y) {
            if (!(in >> row) || static_cast<int>(row.size()) != width) {
                delete image;
                return nullptr;
            }
            auto* pixels = reinterpret_cast<uint32_t*>(image->GetRow(y));
            for (int x = 0; x < width; ++x)
                pixels[x] = Colour(row[x]);
        }
        ImageFrameList* frames = new ImageFrameList;
        frames->AddFrame(image);
        return frames;
    }

private:
    static uint32_t Colour(char c)
    {
        switch (c) {
        case '#':
            return 0xFF503018;
        case 'o':
            return 0xFFFFE080;
        case 'O':
            return 0xFFFFFFFF;
        case 'R':
            return 0xFFE03050;
        default:
            return 0xFFFF00FF; // the colour key: transparent
        }
    }
};
PixFormat g_pixFormat;

const uint32_t kColourKey = 0xFFFF00FF;
const int kStartButton = 1;
const int kQuadSize = 64;

// --- The application: plug-ins, the picture, the GUI, the loop. ---
class HelloApp : public VarnekApp {
public:
    bool InitInstance() override
    {
        if (!VarnekApp::InitInstance())
            return false;
        // The framework's plug-ins lie in its own folder, not beside hello.
        SetPluginFolders({HELLO_PLUGIN_DIR});
        if (!SwitchRenderer("gfxdrv.so") ||
            !GetRenderer()->Init(640, 480, 16, GetWindow(), 0, GetEnvironment())) {
            std::fprintf(stderr, "hello: no renderer from %s\n", HELLO_PLUGIN_DIR);
            m_exitCode = 1;
            return false;
        }
        if (!SwitchInput("ctrldrv.so"))
            std::fprintf(stderr, "hello: no input plug-in; the keys will not work\n");
        IRenderer* renderer = GetRenderer();
        font = renderer->CreateDefaultFont();
        quad.texture = renderer->LoadTexture("egg.pix", 0, kColourKey);
        quad.width = quad.height = 16;
        quad.UpdateCoordinates();
        if (quad.texture == nullptr)
            std::fprintf(stderr, "hello: cannot read egg.pix beside the program\n");
        // Console variables are strings; the console's "speed=400" sets it.
        Variables().Set("speed", "200");
        GuiRoot::Instance().SetDefaultFont(font);
        GuiRoot::Instance().AddListener(this);
        GetGlobalQueue()->Post("App.ChangeState", "Title");
        return true;
    }
    void OnDestroy() override
    {
        GuiRoot::Instance().RemoveListener(this);
        PopAllStates();
    }
    void Draw(IRenderer* renderer) override
    {
        renderer->Clear(1, 1);
        for (GameState* state : States())
            state->Render(renderer);
        GuiRoot& gui = GuiRoot::Instance();
        gui.SetRenderer(renderer);
        gui.SetScreenSize(renderer->GetWidth(), renderer->GetHeight());
        gui.Render();
    }
    void Update(float seconds) override
    {
        GuiRoot::Instance().Update(seconds);
        ++passes;
        if (demo && passes == 3)
            InjectKey(GetWindow(), "Space", true);
        if (demo && passes == 4)
            InjectKey(GetWindow(), "Space", false);
        if (demo && (passes == 8 || passes == 18))
            InjectKey(GetWindow(), "Right", passes == 8);
        if (frames > 0) {
            AdvanceSteppedClock(0.05);
            if (passes >= frames) {
                const GameState* top = TopState();
                std::printf("hello: state %s, quad at %d,%d\n", top ? top->name.c_str() : "none", x, y);
                RequestQuit(0);
            }
        }
    }
    bool KeyDown(int key) { return GetInput() != nullptr && GetInput()->IsKeyDown(key); }
    bool KeyPressed(int key) { return GetInput() != nullptr && GetInput()->WasKeyPressed(key); }

    IFont* font = nullptr;
    TextureRegion quad;
    int x = (640 - kQuadSize) / 2, y = (480 - kQuadSize) / 2;
    long frames = 0, passes = 0;
    bool demo = false;
};
HelloApp g_app;

void Text(IRenderer* renderer, int x, int y, const std::string& line)
{
    renderer->DrawText(g_app.font, x, y, &line, 0xFFFFFFFF, 0);
}

// --- The states, created by name through the class registry. ---
class TitleState : public GameState {
public:
    TitleState() { name = "Title"; }
    GameState* Clone() override { return new TitleState; }
    void Enter() override
    {
        m_start = new Button(270, 260, 100, 30, kStartButton, 0);
        GuiRoot::Instance().AddChild(m_start);
        m_start->SetCaption("Start");
        m_start->Activate(); // Space and Enter press the active button
    }
    void Exit() override { GuiRoot::Instance().DeleteChildren(false); }
    void Render(IRenderer* renderer) override
    {
        Text(renderer, 250, 180, "Hello, Varnek!");
        Text(renderer, 200, 320, "Arrow keys move the egg, Escape leaves.");
    }
    void Update(float) override
    {
        if (g_app.KeyPressed(kKeyEscape))
            GetGlobalQueue()->Post("App.ShutDown");
    }
    bool OnNotify(const GuiNotification* notification) override
    {
        if (notification->code != BN_Clicked || notification->id != kStartButton)
            return false;
        GetGlobalQueue()->Post("App.ChangeState", "Play");
        return true;
    }

private:
    Button* m_start = nullptr;
};

class PlayState : public GameState {
public:
    PlayState() { name = "Play"; }
    GameState* Clone() override { return new PlayState; }
    void Update(float seconds) override
    {
        const std::string* value = g_app.Variables().Get("speed");
        const float step = (value ? std::strtof(value->c_str(), nullptr) : 200.0f) * seconds;
        m_x += (g_app.KeyDown(kKeyRight) - g_app.KeyDown(kKeyLeft)) * step;
        m_y += (g_app.KeyDown(kKeyDown) - g_app.KeyDown(kKeyUp)) * step;
        m_x = std::min(std::max(m_x, 0.0f), 640.0f - kQuadSize);
        m_y = std::min(std::max(m_y, 0.0f), 480.0f - kQuadSize);
        g_app.x = static_cast<int>(m_x);
        g_app.y = static_cast<int>(m_y);
        if (g_app.KeyPressed(kKeyEscape))
            GetGlobalQueue()->Post("App.ChangeState", "Title");
    }
    void Render(IRenderer* renderer) override
    {
        renderer->SetBlendMode(kBlendAlphaSprite);
        renderer->DrawSprite(g_app.x, g_app.y, &g_app.quad, 0xFFFFFFFF, kQuadSize, kQuadSize, -1, 0);
        Text(renderer, 10, 10, "speed " + *g_app.Variables().Get("speed") + " (F11: speed=400)");
    }

private:
    float m_x = static_cast<float>(g_app.x), m_y = static_cast<float>(g_app.y);
};

ClassRegistration<TitleState> s_title("Title");
ClassRegistration<PlayState> s_play("Play");

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            g_app.frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--demo") == 0)
            g_app.demo = true;
        else {
            std::fprintf(stderr, "usage: hello [--frames N] [--demo]\n");
            return 2;
        }
    }
    if (g_app.frames > 0)
        EnableSteppedClock(true);
    // Visible, with a title bar and a frame; 640 x 480 client area.
    if (!g_app.CreateMainWindow(0x100C0000, 640, 480, "Hello, Varnek", 0, 0, 0))
        return 1;
    return g_app.Run();
}
