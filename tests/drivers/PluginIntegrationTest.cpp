// The three real plug-in libraries loaded by a headless application through
// its switch operations: a frame with text and a sprite, an F3 screenshot
// read back through the TGA handler.
#include "framework/IEnvironment.h"
#include "framework/VarnekApp.h"
#include "framework/plugins/IFont.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/Texture.h"
#include "framework/plugins/TextureRegion.h"
#include "imaging/CFormat.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "imaging/DataPath.h"
#include "platform/Presentation.h"
#include "platform/SteppedClock.h"
#include "support/ScratchDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The real plug-ins lie beside the program, not beside the tests.
std::string PluginFolder()
{
    // Without the variable the current directory is searched, so a run by hand needs either the
    // variable set or the libraries in the working folder.
    const char* bin = std::getenv("VARNEK_BIN_DIR");
    return bin ? bin : ".";
}

// Scripts a run of two updates: the first queues the key press, the second copies the window's
// pixels and asks to quit. The copy lives in the application object, so the test can still compare
// it after Run has returned.
struct HeadlessApp : VarnekApp {
    void Draw(IRenderer* r) override
    {
        r->SetRenderState(kRenderStateBackground, 0xFF204060, 0);
        r->Clear(1, 1);
        r->SetBlendMode(kBlendAlpha);
        std::string text = "Road No. 7";
        // Pure yellow occurs nowhere else in the scene, which lets the test find the text by
        // counting pixels of this colour.
        r->DrawText(font, 20, 20, &text, 0xFFFFFF00, 0);
        // Stretches the 8 x 8 picture to 64 x 64, so each texel covers 8 x 8 pixels from (100,
        // 100) on.
        r->DrawSprite(100, 100, &sprite, 0xFFFFFFFF, 64, 64, -1, 0);
    }
    void Update(float) override
    {
        ++passes;
        if (passes == 1) {
            // F3 as the keyboard sends it: the input plug-in latches it now,
            // its next update reports it and the screenshot is taken.
            SDL_Event e{};
            e.key.type = SDL_KEYDOWN;
            // The event carries the id of the application's own window, as a real key press there
            // would.
            e.key.windowID = SDL_GetWindowID(GetSdlWindow(GetWindow()));
            e.key.state = SDL_PRESSED;
            e.key.keysym.scancode = SDL_SCANCODE_F3;
            SDL_PushEvent(&e);
        } else if (passes == 2) {
            int w = 0, h = 0;
            // Every frame draws the same scene, so these pixels can be compared with the
            // screenshot even if the two come from different passes.
            ReadSurfacePixels(GetWindow(), shown, w, h);
            shownWidth = w;
            RequestQuit(0);
        }
        AdvanceSteppedClock(0.02);
    }

    IFont* font = nullptr;
    TextureRegion sprite;
    int passes = 0;
    std::vector<uint32_t> shown;
    int shownWidth = 0;
};

TEST(PluginIntegration, RealPluginsDrawAFrameAndTakeAScreenshot)
{
    // The switch is global to the process, hence the matching call with false once Run is over.
    EnableSteppedClock(true);
    SetSteppedClockSeconds(10.0);
    ScratchDir dir;
    std::string picture = dir.File("sprite.tga");
    {
        CImageData image;
        image.Create(8, 8, A8R8G8B8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<uint32_t*>(image.GetRow(y))[x] = ((x + y) & 1) ? 0xFFFF8000 : 0xFF00C0FF;
        ASSERT_TRUE(GetImageLoader()->GetFormat("TGA Image")->Save(picture.c_str(), &image, nullptr));
    }
    std::string shot = DataPath("shot1.tga");
    // A picture left by an earlier run would otherwise pass for this run's screenshot.
    std::remove(shot.c_str());

    HeadlessApp app;
    ASSERT_TRUE(app.CreateMainWindow(0x100C0000, 640, 480, "Quorrel plug-ins", 0, 106, 0));
    // The folder has to be known before the switch calls below, which give bare library names.
    app.SetPluginFolders({PluginFolder()});
    IRenderer* renderer = app.SwitchRenderer("gfxdrv.dll");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Renderer"), static_cast<IService*>(renderer));
    ASSERT_TRUE(renderer->Init(640, 480, 16, app.GetWindow(), 0, GetEnvironment()));
    IInput* input = app.SwitchInput("ctrldrv.dll");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Input"), input->ServicePart());
    ISound* sound = app.SwitchSound("audiodrv.dll");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Sound"), sound->ServicePart());
    sound->Init(GetEnvironment(), app.GetWindow(), 16);

    app.font = renderer->CreateDefaultFont();
    ASSERT_NE(app.font, nullptr);
    app.sprite.texture = renderer->LoadTexture(picture.c_str(), 0, 0);
    ASSERT_NE(app.sprite.texture, nullptr);
    EXPECT_EQ(app.sprite.texture->width, 8);
    app.sprite.width = app.sprite.height = 8;
    // Comes after the texture and the size are set, the values the region is described by.
    app.sprite.UpdateCoordinates();

    EXPECT_EQ(app.Run(), 0);
    EnableSteppedClock(false);
    EXPECT_EQ(GetEnvironment()->GetService("Renderer"), nullptr);

    // Both values stay zero if the second update never ran; stopping here keeps the indexing below
    // inside the vector.
    ASSERT_EQ(app.shownWidth, 640);
    ASSERT_EQ(app.shown.size(), 640u * 480u);
    std::unique_ptr<CImageData> saved(GetImageLoader()->GetFormat("TGA Image")->Load(shot.c_str()));
    // Removed before the assertions, so a failing one leaves no file behind.
    std::remove(shot.c_str());
    ASSERT_NE(saved, nullptr) << shot;
    // The rows are read below as 32-bit pixels, whatever format the file was saved in.
    ASSERT_TRUE(saved->ConvertSelfTo(A8R8G8B8));
    ASSERT_EQ(saved->GetWidth(), 640);
    ASSERT_EQ(saved->GetHeight(), 480);
    int differing = 0;
    // The mask drops alpha, so only red, green and blue have to agree.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differing += ((reinterpret_cast<uint32_t*>(saved->GetRow(y))[x] ^ app.shown[y * 640 + x]) & 0xFFFFFF) != 0;
    EXPECT_EQ(differing, 0);
    // What was drawn: the background, the sprite's texels, some text.
    EXPECT_EQ(app.shown[0] & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(app.shown[100 * 640 + 100] & 0xFFFFFF, 0x00C0FFu);
    // Eight pixels to the right is texel (1, 0), whose odd coordinate sum gives the checkerboard's
    // orange; (100, 100) above is texel (0, 0), the blue.
    EXPECT_EQ(app.shown[100 * 640 + 108] & 0xFFFFFF, 0xFF8000u);
    int yellow = 0;
    for (int y = 20; y < 28; ++y)
        for (int x = 20; x < 80; ++x)
            yellow += (app.shown[y * 640 + x] & 0xFFFFFF) == 0xFFFF00u;
    // A loose bound out of the 60 x 8 = 480 pixels counted, so the exact glyph shapes do not
    // matter.
    EXPECT_GT(yellow, 20);
}

} // namespace
