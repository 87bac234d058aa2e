// The OpenGL renderer on Windows: its WGL context on a real window and the
// driver drawing through it. Needs an OpenGL 3.3 driver (under wine: Mesa
// on an X display); without one the context is refused, as the software
// renderer's fallback expects.
#include "drivers/glgfxdrv/GlContext.h"
#include "drivers/glgfxdrv/GlDriver.h"
#include "drivers/glgfxdrv/GlFunctions.h"
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class WglWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "WglDriverTest";
        RegisterClassA(&windowClass);
        RECT frame{0, 0, kW, kH};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        window = CreateWindowExA(0, "WglDriverTest", "WglDriverTest", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }

    static constexpr int kW = 320, kH = 240;
    HWND window = nullptr;
};

} // namespace

TEST_F(WglWindow, ContextIsCoreThreeThreeWithItsFunctionsFound)
{
    std::unique_ptr<GlContext> context = CreateGlContext();
    EXPECT_FALSE(context->Create(nullptr));
    ASSERT_TRUE(context->Create(window));
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    int width = 0, height = 0;
    context->DrawableSize(&width, &height);
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    // A function past 1.1 works: a framebuffer cleared and read back.
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 128);
    EXPECT_EQ(pixel[2], 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    context->SwapBuffers();
    context->Destroy();
    // The window keeps its pixel format: a second context takes it again.
    ASSERT_TRUE(context->Create(window));
    EXPECT_TRUE(context->MakeCurrent());
    context->Destroy();
    EXPECT_FALSE(context->MakeCurrent());
}

// The driver draws on the window, shuts down leaving no GL object behind and
// starts again on the same window, as a switch of renderers does.
TEST_F(WglWindow, DriverDrawsShutsDownAndStartsAgain)
{
    GlDriver driver;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(driver.Init(kW, kH, 32, window, 0, nullptr));
        ASSERT_TRUE(driver.BeginFrame());
        driver.Clear(1, 1);
        driver.FillRect(10, 20, 30, 40, 0xFF2080C0u, 0, 0, 0, 0);
        driver.EndFrame();
        std::vector<uint32_t> frame;
        ASSERT_TRUE(driver.ReadFrame(frame));
        ASSERT_EQ(frame.size(), size_t(kW) * kH);
        EXPECT_EQ(frame[size_t(30) * kW + 20], 0xFF2080C0u);
        EXPECT_EQ(frame[0], 0xFF000000u);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFF2080C0u), 30 * 40);
        driver.Present(0, 0);
        driver.Shutdown();
        EXPECT_EQ(GlDriver::ObjectCount().Live(), 0);
    }
}
