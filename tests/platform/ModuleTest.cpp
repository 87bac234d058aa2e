// Loading plug-in libraries by the names the program spells.
#include "PluginRecorder.h"

#include "framework/plugins/IRenderer.h"
#include "platform/Win32Module.h"

#include <gtest/gtest.h>

#include <string>

TEST(ModuleLoading, DllNameMapsToTheLibraryBesideTheExecutable)
{
    // The recorder outlives a single test, and the exact list compared at the end needs it empty
    // before the load.
    Recorder().Reset();
    HMODULE module = LoadLibraryA("testrenderer.DLL");
    ASSERT_NE(module, nullptr) << GetModuleLoadError();
    auto entry = reinterpret_cast<GetRendererInterface>(GetProcAddress(module, "GetInterface"));
    ASSERT_NE(entry, nullptr);
    IRenderer* renderer = entry();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetWidth(), 640);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // Comparing the whole list shows that the library was loaded once and was unloaded by
    // FreeLibrary itself, not later at exit.
    EXPECT_EQ(Recorder().calls, (std::vector<std::string>{"renderer.loaded", "renderer.unloaded"}));
}

TEST(ModuleLoading, PathsAreLoadedAsGiven)
{
    // A name with a folder is not looked up beside the executable.
    EXPECT_EQ(LoadLibraryA("/nonexistent/testsound.dll"), nullptr);

    // The backslash has to be taken as a folder separator for this load to succeed.
    HMODULE module = LoadLibraryA(".\\testsound.dll"); // the tests run in their own folder
    ASSERT_NE(module, nullptr) << GetModuleLoadError();
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoading, RefusesMissingEmptyAndOverlongNames)
{
    EXPECT_EQ(LoadLibraryA("nosuchlibrary.dll"), nullptr);
    // A failed load must leave a text behind, which the other tests print when a load goes wrong.
    EXPECT_NE(std::string(GetModuleLoadError()), "");
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    // The overlong name must give a plain null result, like the empty and null names above.
    EXPECT_EQ(LoadLibraryA(std::string(5000, 'a').c_str()), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetInterface"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}
