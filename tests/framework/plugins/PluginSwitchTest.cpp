// Loading, switching and unloading the plug-in libraries through the real
// library loader, with small recording plug-ins built for these tests.
#include "PluginRecorder.h"
#include "platform/Win32Window.h"
#include "support/ScopedVariable.h"
#include "support/ScratchDir.h"
#include "support/ScriptedApp.h"

#include "framework/AssetLoader.h"
#include "framework/Console.h"
#include "framework/IEnvironment.h"
#include "framework/LogCapture.h"
#include "framework/MessagePath.h"
#include "framework/PluginName.h"
#include "framework/VarnekApp.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/SilentSound.h"
#include "imaging/DataPath.h"
#include "platform/Presentation.h"
#include "platform/Win32Module.h"
#include "platform/SteppedClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Keeps a copy of each event it hears, so a test can look at the events after the dispatch that
// carried them has ended.
template <class E>
struct EventLog : IListener<E> {
    bool OnEvent(const E* event) override
    {
        events.push_back(*event);
        return false;
    }
    std::vector<E> events;
};

// Opens the app's protected console and plug-in functions to the tests, so that they can drive
// them without going through the window.
class PluginApp : public ScriptedApp<PluginApp> {
public:
    // Registered here, before the fixture adds its own listeners. A console command is therefore
    // carried out before the fixture's log hears the line itself, which fixes the event order the
    // tests expect.
    PluginApp() { m_appEvents.AddListener(&m_consoleCommandListener); }

    // Dispatches a finished line as if it had been entered. It skips the typing path, so the
    // console need not be open.
    void Line(const std::string& text)
    {
        AppEvent line{kAppConsoleLine, 0, 0, text};
        m_appEvents.Dispatch(&line);
    }
    void Type(const std::string& text)
    {
        // Taken as unsigned char so that bytes above 127 do not turn into negative character
        // codes.
        for (unsigned char c : text)
            OnConsoleChar(c);
    }
    const std::deque<std::string>& ConsoleLines() const { return m_console->Lines(); }
    const std::string& ConsoleInput() const { return m_consoleInput; }
    void DrawConsoleNow() { DrawConsole(m_renderer); }
    void ShutDown() { ShutDownPlugins(); }
};

// Gives each test a fresh app with empty event logs, a reset recorder and a clock that moves when
// the test says so.
struct PluginSwitchTest : ::testing::Test {
    PluginSwitchTest()
    {
        // The recorder is shared with the plug-ins and outlasts a single test, so calls and
        // settings left by the previous test must go first.
        Recorder().Reset();
        EnableSteppedClock(true);
        SetSteppedClockSeconds(50.0);
        app.AppEvents().AddListener(&appEvents);
        app.WindowEvents().AddListener(&windowEvents);
    }
    ~PluginSwitchTest() override
    {
        // The listeners go before the plug-ins are shut down, so the logs take no part in the
        // teardown. They also have to go before the members are destroyed: the logs are declared
        // after the app and so die before it, and the app would be left with pointers to dead
        // listeners.
        app.AppEvents().RemoveListener(&appEvents);
        app.WindowEvents().RemoveListener(&windowEvents);
        // Also runs after tests whose Run has already shut the plug-ins down, so a second shutdown
        // must be harmless.
        app.ShutDown();
        EnableSteppedClock(false);
    }
    // Needed by the tests that run the main loop or send window messages. Switching plug-ins works
    // without a window, and several tests leave it out.
    void Open() { ASSERT_TRUE(app.CreateMainWindow(0x100C0000, 640, 480, "Plug-in test", 0, 106, 0)); }
    // Reduces the log to the kinds in order of arrival, so that one comparison checks which events
    // came, how many and in what order.
    std::vector<int32_t> AppEventKinds() const
    {
        std::vector<int32_t> kinds;
        for (const AppEvent& event : appEvents.events)
            kinds.push_back(event.kind);
        return kinds;
    }
    // Looks for a piece of text in the lines the console still holds, whatever their age.
    bool ConsoleSays(const std::string& part) const
    {
        for (const std::string& line : app.ConsoleLines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    PluginApp app;
    EventLog<AppEvent> appEvents;
    EventLog<WindowEvent> windowEvents;
};

} // namespace

TEST_F(PluginSwitchTest, ConsoleLineSwitchesTheRenderer)
{
    // The first switch only sets the scene: the recordings are cleared after it, so what is
    // checked below belongs to the second switch.
    IRenderer* first = app.SwitchRenderer("testrenderer.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Renderer"), first);
    Recorder().calls.clear();
    appEvents.events.clear();
    windowEvents.events.clear();
    // Set after the first renderer has started, so 800x600 can come only from the newly loaded
    // one.
    Recorder().rendererWidth = 800;
    Recorder().rendererHeight = 600;

    app.Line("SwitchRenderer testrenderer.dll");

    // The old plug-in must be gone before the new one is loaded. Both are the same library here,
    // and if the first were still held the system loader would merely count another reference,
    // with no unload and no fresh load to record.
    EXPECT_EQ(Recorder().calls, (Calls{"renderer.Shutdown", "renderer.Detach", "renderer.unloaded", "renderer.loaded",
                                       "renderer.Attach", "renderer.Init 800x600"}));
    ASSERT_NE(app.GetRenderer(), nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Renderer"), app.GetRenderer());
    // The switch (1) is announced while the console line (6) is still being
    // dispatched, so this later listener hears it first.
    EXPECT_EQ(AppEventKinds(), (std::vector<int32_t>{kAppRendererSwitched, kAppConsoleLine}));
    // The renderer's size, not the window's, is passed on to the window listeners, and it is the
    // first window event of the switch.
    ASSERT_FALSE(windowEvents.events.empty());
    EXPECT_EQ(windowEvents.events.front().kind, kWindowSurfaceSize);
    EXPECT_EQ(windowEvents.events.front().a, 800);
    EXPECT_EQ(windowEvents.events.front().b, 600);
    EXPECT_TRUE(ConsoleSays("SwitchRenderer testrenderer.dll"));
}

// A failed switch returns null and leaves no service registered under that name. Renderer and
// input become null as well, while the sound falls back to the silent object, so GetSound still
// gives something to call.
TEST_F(PluginSwitchTest, MissingLibraryOrEntryLeavesFallbacks)
{
    for (const char* name : {"nosuchplugin.dll", "nointerface.dll"}) {
        SCOPED_TRACE(name);
        appEvents.events.clear();
        EXPECT_EQ(app.SwitchRenderer(name), nullptr);
        EXPECT_EQ(app.GetRenderer(), nullptr);
        EXPECT_EQ(GetEnvironment()->GetService("Renderer"), nullptr);

        EXPECT_EQ(app.SwitchSound(name), nullptr);
        EXPECT_EQ(app.GetSound(), GetSilentSound());
        EXPECT_EQ(GetEnvironment()->GetService("Sound"), nullptr);

        // A failed input switch announces nothing, which is why the expected list below has two
        // events for three attempts.
        EXPECT_EQ(app.SwitchInput(name), nullptr);
        EXPECT_EQ(app.GetInput(), nullptr);
        EXPECT_EQ(GetEnvironment()->GetService("Input"), nullptr);

        // The renderer and sound switches still announce themselves.
        EXPECT_EQ(AppEventKinds(), (std::vector<int32_t>{kAppRendererSwitched, kAppSoundSwitched}));
        EXPECT_TRUE(ConsoleSays(name));
    }
    // The message gives the name as requested and, in brackets, the file name the loader was asked
    // for, with the ending changed from .dll to .so.
    EXPECT_TRUE(ConsoleSays("cannot load nosuchplugin.dll (nosuchplugin.so)"));
    EXPECT_TRUE(ConsoleSays("nointerface.dll (nointerface.so) has no plug-in"));

    // A name too long for a path is refused the same way.
    std::string longName(4000, 'x');
    app.Line("SwitchRenderer " + longName);
    EXPECT_EQ(app.GetRenderer(), nullptr);
}

// A library of another kind, or one that does not say its kind, is refused
// like a missing one, before its object is ever taken.
TEST_F(PluginSwitchTest, LibraryOfAnotherKindIsRefused)
{
    // The wanted kind picks the switch function to call; the last field is the text expected both
    // on the console and in the log.
    struct Case {
        const char* wanted;
        const char* library;
        const char* says;
    };
    const Case cases[] = {
        {"Renderer", "testsound.dll", "testsound.dll (testsound.so) is the wrong kind of plug-in: Sound, not Renderer"},
        {"Renderer", "testinput.dll", "testinput.dll (testinput.so) is the wrong kind of plug-in: Input, not Renderer"},
        {"Sound", "testrenderer.dll",
         "testrenderer.dll (testrenderer.so) is the wrong kind of plug-in: Renderer, not Sound"},
        {"Sound", "testinput.dll", "testinput.dll (testinput.so) is the wrong kind of plug-in: Input, not Sound"},
        {"Input", "testrenderer.dll",
         "testrenderer.dll (testrenderer.so) is the wrong kind of plug-in: Renderer, not Input"},
        {"Input", "testsound.dll", "testsound.dll (testsound.so) is the wrong kind of plug-in: Sound, not Input"},
        {"Renderer", "nokind.dll", "nokind.dll (nokind.so) does not say what kind of plug-in it is"},
        {"Sound", "nokind.dll", "nokind.dll (nokind.so) does not say what kind of plug-in it is"},
        {"Input", "nokind.dll", "nokind.dll (nokind.so) does not say what kind of plug-in it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wanted) + " from " + c.library);
        Recorder().calls.clear();
        appEvents.events.clear();
        // A new capture for each case, so a warning logged for an earlier library cannot satisfy
        // the check below.
        ScopedLogCapture log;
        const std::string wanted = c.wanted;
        // An untyped pointer lets the three switch functions, which return different interfaces,
        // share one null check.
        void* result = nullptr;
        if (wanted == "Renderer") {
            result = app.SwitchRenderer(c.library);
        } else if (wanted == "Sound") {
            result = app.SwitchSound(c.library);
            EXPECT_EQ(app.GetSound(), GetSilentSound());
        } else {
            result = app.SwitchInput(c.library);
        }
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(app.GetRenderer(), nullptr);
        EXPECT_EQ(app.GetInput(), nullptr);
        for (const char* service : {"Renderer", "Sound", "Input"})
            EXPECT_EQ(GetEnvironment()->GetService(service), nullptr) << service;
        // A test library is loaded, never asked anything, and freed again.
        const std::string library = c.library;
        if (library.rfind("test", 0) == 0) {
            // Takes the kind out of the file name: in "testsound.dll" the dot is at 9, so 9 - 4 =
            // 5 characters from position 4 give "sound", and the calls must be sound.loaded and
            // sound.unloaded. "nokind.dll" does not begin with "test" and skips this check.
            const std::string part = library.substr(4, library.find('.') - 4);
            EXPECT_EQ(Recorder().calls, (Calls{part + ".loaded", part + ".unloaded"}));
        }
        EXPECT_TRUE(ConsoleSays(c.says));
        bool logged = false;
        // The text must stand in a line that starts with the warning tag; the same words at
        // another level would not count.
        for (const std::string& line : log.Lines())
            logged = logged || (line.rfind("[Warning]", 0) == 0 && line.find(c.says) != std::string::npos);
        EXPECT_TRUE(logged);
        // The switch is announced as for a missing library.
        const std::vector<int32_t> announced = wanted == "Renderer" ? std::vector<int32_t>{kAppRendererSwitched}
                                               : wanted == "Sound"  ? std::vector<int32_t>{kAppSoundSwitched}
                                                                    : std::vector<int32_t>{};
        EXPECT_EQ(AppEventKinds(), announced);
    }
}

namespace {

// The folder of this test program, where the test libraries lie.
std::filesystem::path TestFolder()
{
    // When the path does not fit, GetModuleFileNameA returns the size of the buffer. The length
    // test below then gives an empty path instead of a cut-off one.
    char self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    return std::filesystem::path(std::string(self, length < sizeof self ? length : 0)).parent_path();
}

// The library that is no plug-in, under the system's own file name.
#ifdef _WIN32
const std::string kMarker = "marker.dll";
#else
const std::string kMarker = "marker.so";
#endif

} // namespace

// A name that holds a path is refused before anything is loaded (the
// marker library's constructor would leave its mark) and before anything
// changes: the plug-ins in place stay. The same name without its folder is
// looked for beside the program, and loads.
TEST_F(PluginSwitchTest, PluginNamedByPathIsNeverLoaded)
{
    ScratchDir dir;
    const std::string mark = dir.File("mark");
    // Tells the marker library where to leave its mark, so it has to be set before the first
    // attempt to load it.
    ScopedVariable markVariable("VARNEK_PLUGIN_MARK", mark.c_str());
    auto marked = [&mark] { return std::filesystem::exists(mark); };
    const std::string marker = (TestFolder() / kMarker).string();
    ASSERT_TRUE(std::filesystem::exists(marker));
    // Three working plug-ins are put in place first: only then can the loop show that a refusal
    // leaves them untouched.
    IRenderer* renderer = app.SwitchRenderer("testrenderer.dll");
    ASSERT_NE(renderer, nullptr);
    IInput* input = app.SwitchInput("testinput.dll");
    ASSERT_NE(input, nullptr);
    ISound* sound = app.SwitchSound("testsound.dll");
    ASSERT_NE(sound, nullptr);

    // Forms that must count as paths or bad names on every system: a full path, both kinds of
    // slash, a drive letter with and without a slash, two dots alone or inside a name, an empty
    // name, a control character and an overlong name. The backslash and drive forms are refused on
    // Linux too.
    const std::string refused[] = {marker,
                                   "../bin/marker.so",
                                   "./marker.so",
                                   ".\\marker.so",
                                   "..\\bin\\marker.dll",
                                   "C:marker.so",
                                   "C:\\marker.so",
                                   "..",
                                   "marker..so",
                                   "",
                                   "marker.so\n",
                                   std::string(300, 'm')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        Recorder().calls.clear();
        appEvents.events.clear();
        ScopedLogCapture log;
        EXPECT_NE(PluginNameProblem(name.c_str()), nullptr);
        EXPECT_EQ(app.SwitchRenderer(name.c_str()), nullptr);
        EXPECT_EQ(app.SwitchSound(name.c_str()), nullptr);
        EXPECT_EQ(app.SwitchInput(name.c_str()), nullptr);
        // The fourth attempt takes the route through a console line, which must apply the same
        // rule as the direct calls.
        app.Line("SwitchRenderer " + name);
        EXPECT_FALSE(marked());
        EXPECT_TRUE(Recorder().calls.empty());
        // The single event is the console line itself. A refused name does not announce a switch,
        // unlike a missing library, because nothing was changed.
        EXPECT_TRUE(appEvents.events.size() == 1 && appEvents.events[0].kind == kAppConsoleLine);
        EXPECT_EQ(app.GetRenderer(), renderer);
        EXPECT_EQ(app.GetSound(), sound);
        EXPECT_EQ(app.GetInput(), input);
        EXPECT_TRUE(ConsoleSays("SwitchInput: refused "));
        size_t warnings = 0;
        // Adds 1 for each line that passes both tests. Three direct calls and one console line
        // make the 4 warnings expected below.
        for (const std::string& line : log.Lines())
            warnings += line.rfind("[Warning]VarnekApp: Switch", 0) == 0 && line.find(" refused ") != std::string::npos;
        EXPECT_EQ(warnings, 4u);
    }

    // The bare name is looked for beside the program: the same library loads
    // (and, being no plug-in, is refused as one only afterwards).
    EXPECT_EQ(PluginNameProblem(kMarker.c_str()), nullptr);
    EXPECT_EQ(app.SwitchRenderer(kMarker.c_str()), nullptr);
    // The switch returns null here as it did for the refused names, so the mark is what proves
    // that the library really was loaded this time.
    EXPECT_TRUE(marked());
}

// A program that names its plug-in folders has its plug-ins looked for there
// alone, in order; the first folder that holds the library gives it.
TEST_F(PluginSwitchTest, PluginsAreLookedForInTheProgramsFolders)
{
    ScratchDir empty;
    ScratchDir dir;
    const std::string mark = dir.File("mark");
    ScopedVariable markVariable("VARNEK_PLUGIN_MARK", mark.c_str());
    std::filesystem::create_directory(dir.File("plugins"));
    // The copy lies in a subfolder, so the same scratch folder can serve both as a place without
    // the library and, one level down, as a place with it.
    std::filesystem::copy_file(TestFolder() / kMarker, dir.File("plugins/" + kMarker));

    // Neither folder holds the library directly. The search must not go down into "plugins", nor
    // fall back to the program's own folder, where the marker does exist.
    app.SetPluginFolders({dir.File("") + "/", empty.File("")});
    EXPECT_EQ(app.SwitchRenderer(kMarker.c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mark)) << "loaded from beside the program";
    EXPECT_TRUE(ConsoleSays("SwitchRenderer: cannot load " + kMarker));

    // The empty folder comes first, so the search has to go on to the second. The result is still
    // null since the marker is no plug-in; the mark shows that it was found.
    app.SetPluginFolders({empty.File(""), dir.File("plugins")});
    EXPECT_EQ(app.SwitchRenderer(kMarker.c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(mark));

    // A real plug-in found through the list ends up in place like one found beside the program.
    app.SetPluginFolders({empty.File(""), TestFolder().string()});
    EXPECT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
}

TEST_F(PluginSwitchTest, InputThatFailsToStartIsUnloadedAtOnce)
{
    // Makes the plug-in's Init report failure while the library itself loads normally.
    Recorder().inputInitFails = true;
    EXPECT_EQ(app.SwitchInput("testinput.dll"), nullptr);
    EXPECT_EQ(app.GetInput(), nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Input"), nullptr);
    // Shutdown is called even though Init failed, so an input plug-in must cope with being shut
    // down half started. It is never attached as a service.
    EXPECT_EQ(Recorder().calls, (Calls{"input.loaded", "input.Init", "input.Shutdown", "input.unloaded"}));
    EXPECT_TRUE(AppEventKinds().empty());

    Recorder().inputInitFails = false;
    IInput* input = app.SwitchInput("testinput.dll");
    ASSERT_NE(input, nullptr);
    // What is registered is the service part, whose address differs from that of the input object.
    // A renderer is registered under its own address, as its table begins with the service
    // functions.
    EXPECT_EQ(GetEnvironment()->GetService("Input"), input->ServicePart());
    EXPECT_EQ(AppEventKinds(), (std::vector<int32_t>{kAppInputSwitched}));
}

TEST_F(PluginSwitchTest, QuitShutsDownRendererSoundInputThenReleasesAssets)
{
    Open();
    ASSERT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
    ASSERT_NE(app.SwitchSound("testsound.dll"), nullptr);
    ASSERT_NE(app.SwitchInput("testinput.dll"), nullptr);
    // Lives on the test's stack and is destroyed before the fixture, so the environment must have
    // let go of it by the end of Run, as the last check confirms.
    AssetLoader assets;
    Asset held;
    held.name = "held.tga";
    // A count still above zero at shutdown marks the asset as leaked, which must be reported in
    // the log.
    held.referenceCount = 1;
    assets.Groups()[1].push_back(held);
    GetEnvironment()->SetService("AssetLoader", &assets);
    Recorder().calls.clear();

    ScopedLogCapture log;
    // The quit request is made before the loop starts; Run must still go through the whole
    // shutdown and return 0.
    app.Line("quit");
    EXPECT_EQ(app.Run(), 0);

    // Shutdown takes two rounds: the three plug-ins are first shut down and detached in turn, and
    // only then are the libraries unloaded. The code of one plug-in is thus still in memory while
    // the others are stopping.
    EXPECT_EQ(Recorder().calls,
              (Calls{"renderer.Shutdown", "renderer.Detach", "sound.Shutdown", "sound.Detach", "input.Shutdown",
                     "input.Detach", "renderer.unloaded", "sound.unloaded", "input.unloaded"}));
    EXPECT_EQ(log.Count("[Error]Asset held.tga is still allocated!\n"), 1u);
    // The leaked asset is reported and then dropped all the same, so the loader ends up with no
    // groups.
    EXPECT_TRUE(assets.Groups().empty());
    EXPECT_EQ(GetEnvironment()->GetService("AssetLoader"), nullptr);
}

TEST_F(PluginSwitchTest, F3TakesNumberedScreenshots)
{
    Open();
    ASSERT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
    ASSERT_NE(app.SwitchInput("testinput.dll"), nullptr);
    // 61 is the code of F3. The key counts as pressed until the script clears it in the second
    // pass, which comes after that pass has taken its shot, so two shots are expected.
    Recorder().pressedKeys = {61};
    app.script = [](PluginApp& a) {
        if (a.passes == 2) {
            Recorder().pressedKeys.clear();
        } else if (a.passes == 3) {
            a.RequestQuit(0);
        }
    };
    app.Run();
    Calls shots;
    // The prefix "renderer.SaveScreenshot " is 24 characters long, so substr(24) leaves the bare
    // file path.
    for (const std::string& call : Recorder().calls)
        if (call.rfind("renderer.SaveScreenshot ", 0) == 0)
            shots.push_back(call.substr(24));
    // DataPath answers in one static buffer.
    std::string first = DataPath("shot%d.tga", 1);
    std::string second = DataPath("shot%d.tga", 2);
    EXPECT_EQ(shots, (Calls{first, second}));
}

// The renderer only logs a screenshot it could not write; the console says
// it too.
TEST_F(PluginSwitchTest, UnwrittenScreenshotIsReportedOnTheConsole)
{
    Open();
    ASSERT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
    ASSERT_NE(app.SwitchInput("testinput.dll"), nullptr);
    const std::string first = DataPath("shot%d.tga", 1);
    const std::string second = DataPath("shot%d.tga", 2);
    // Files left by an earlier run would make the check for a missing first shot fail, so both are
    // removed beforehand.
    std::remove(first.c_str());
    std::remove(second.c_str());
    Recorder().pressedKeys = {61};
    // The shot of a pass is taken before the script is called. Writing is switched on at the end
    // of pass 1, so shot 1 fails and shot 2 succeeds. The number moves on even after a failure.
    app.script = [](PluginApp& a) {
        if (a.passes == 1)
            Recorder().rendererWritesShots = true; // the first shot stays unwritten
        else
            a.RequestQuit(0);
    };
    app.Run();
    // The path goes through MessagePath on both sides, so the comparison holds whatever form that
    // function gives it.
    EXPECT_TRUE(ConsoleSays("Screenshot: cannot write " + MessagePath(first.c_str())));
    EXPECT_FALSE(ConsoleSays("Screenshot: cannot write " + MessagePath(second.c_str())));
    // The failed shot leaves no empty file behind.
    std::FILE* left = std::fopen(first.c_str(), "rb");
    EXPECT_EQ(left, nullptr);
    if (left != nullptr)
        std::fclose(left);
    // Cleans up and checks at once: remove returns 0 only if the second file was really there.
    EXPECT_EQ(std::remove(second.c_str()), 0);
}

// Opening the console stops the input without detaching or unloading it, and closing starts the
// same object again. An input plug-in must therefore stand repeated Shutdown and Init.
TEST_F(PluginSwitchTest, ConsoleShutsTheInputDownWhileOpen)
{
    ASSERT_NE(app.SwitchInput("testinput.dll"), nullptr);
    Recorder().calls.clear();
    app.ToggleConsole();
    EXPECT_TRUE(app.IsConsoleOpen());
    EXPECT_EQ(Recorder().calls, (Calls{"input.Shutdown"}));
    app.ToggleConsole();
    EXPECT_FALSE(app.IsConsoleOpen());
    EXPECT_EQ(Recorder().calls, (Calls{"input.Shutdown", "input.Init"}));
}

TEST_F(PluginSwitchTest, StallWithConsoleOpenRunsNoStepsAndNoJumpAfter)
{
    Open();
    // Pass 1 opens the console and lets 2 seconds go by, pass 2 closes it and adds 0.06, and pass
    // 3 ends the run. With the console open, pass 2 must see no time at all.
    app.script = [](PluginApp& a) {
        switch (a.passes) {
        case 1:
            a.ToggleConsole();
            AdvanceSteppedClock(2.0);
            break;
        case 2:
            EXPECT_EQ(a.ticks, 0);
            a.ToggleConsole();
            AdvanceSteppedClock(0.06);
            break;
        default:
            a.RequestQuit(0);
        }
    };
    app.Run();
    ASSERT_EQ(app.deltas.size(), 3u);
    EXPECT_EQ(app.deltas[1], 0.0f);
    // The 2 seconds are dropped and not saved up: pass 3 gets 0.06 and not 2.06, which is enough
    // for a single fixed step.
    EXPECT_NEAR(app.deltas[2], 0.06f, 1e-4);
    EXPECT_EQ(app.ticks, 1);
}

TEST_F(PluginSwitchTest, ConsoleLinesSetAndListVariables)
{
    struct Case {
        const char* line;
        const char* printed; // newest console line afterwards, null: nothing printed
    };
    // The cases build on each other. A line is split at its first equals sign, so "a=b=c" gives a
    // the value "b=c", and an empty name as in "=5" is ignored. Listing prints in name order,
    // which leaves "volume=10" as the newest line even after a was set.
    const Case cases[] = {
        {"volume=10", "volume set to 10"},
        {"set", "volume=10"},
        {"=5", nullptr},
        {"a=b=c", "a set to b=c"},
        {"reset all", "volume=10"}, // "set" anywhere lists; a comes first
        {"nothing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        size_t before = app.ConsoleLines().size();
        std::string newest = app.ConsoleLines().empty() ? "" : app.ConsoleLines().back();
        app.Line(c.line);
        if (c.printed == nullptr) {
            // The newest line is compared as well as the count, to catch a line that took the
            // place of another. The first silent case follows two that print, so there is a last
            // line to look at.
            EXPECT_EQ(app.ConsoleLines().size(), before);
            EXPECT_EQ(app.ConsoleLines().back(), newest);
        } else {
            EXPECT_EQ(app.ConsoleLines().back(), c.printed);
        }
    }
    ASSERT_NE(app.Variables().Get("a"), nullptr);
    EXPECT_EQ(*app.Variables().Get("a"), "b=c");
    EXPECT_EQ(app.Variables().Get(""), nullptr);
    EXPECT_FALSE(app.IsQuitRequested());
    app.Line("quit");
    EXPECT_TRUE(app.IsQuitRequested());
}

TEST_F(PluginSwitchTest, TypedConsoleInputIsEditedAndBounded)
{
    app.ToggleConsole();
    // The backspace removes the b, so the four characters typed leave "ac".
    app.Type("ab\bc");
    EXPECT_EQ(app.ConsoleInput(), "ac");
    // The carriage return submits "ac=1" as a command and empties the input.
    app.Type("=1\r");
    EXPECT_EQ(app.ConsoleInput(), "");
    EXPECT_EQ(app.ConsoleLines().back(), "ac set to 1");

    // The exact limit is left open: the input must stop growing somewhere below 5000 characters
    // but must keep part of what was typed.
    app.Type(std::string(5000, 'x'));
    EXPECT_LT(app.ConsoleInput().size(), 5000u);
    EXPECT_GT(app.ConsoleInput().size(), 0u);
}

TEST_F(PluginSwitchTest, ConsoleDrawsNewestLineLowestWithTheRenderer)
{
    ASSERT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
    app.ToggleConsole();
    app.ConsolePrint("older");
    app.ConsolePrint("newest");
    app.Type("cmd");
    Recorder().calls.clear();
    // Calls are cleared before and after this first draw, so that making the font is not mixed up
    // with the text calls of the second.
    app.DrawConsoleNow(); // makes the font, draws nothing yet
    EXPECT_EQ(Recorder().calls, (Calls{"renderer.CreateDefaultFont"}));
    Recorder().calls.clear();
    app.DrawConsoleNow();
    // At least three and not exactly three, since older console lines may be drawn above these
    // two.
    ASSERT_GE(Recorder().calls.size(), 3u);
    // Lines are drawn from the newest upwards, 14 pixels apart: 450, then 450 - 14 = 436. The
    // input line comes last, at 465, with an underscore as its cursor.
    EXPECT_EQ(Recorder().calls[0], "renderer.DrawText 4,450 newest");
    EXPECT_EQ(Recorder().calls[1], "renderer.DrawText 4,436 older");
    EXPECT_EQ(Recorder().calls.back(), "renderer.DrawText 4,465 cmd_");
}

TEST_F(PluginSwitchTest, FrameworkKeysReachConsoleAndRenderer)
{
    Open();
    ASSERT_NE(app.SwitchRenderer("testrenderer.dll"), nullptr);
    HWND window = app.GetWindow();
    Recorder().calls.clear();

    // Sent straight to the window, so the handler has finished when the call returns and its
    // effect can be checked at once.
    SendMessageA(window, WM_SYSKEYDOWN, VK_RETURN, 0); // Alt+Enter
    EXPECT_EQ(Recorder().calls, (Calls{"renderer.ToggleFullscreen"}));

    SendMessageA(window, WM_KEYDOWN, VK_F11, 0);
    ASSERT_TRUE(app.IsConsoleOpen());
    // With the console open, characters reach its input line; the closing carriage return runs the
    // command.
    for (char c : std::string("x=1\r"))
        SendMessageA(window, WM_CHAR, static_cast<unsigned char>(c), 0);
    EXPECT_EQ(app.ConsoleLines().back(), "x set to 1");
    SendMessageA(window, WM_KEYDOWN, VK_F11, 0);
    EXPECT_FALSE(app.IsConsoleOpen());

    Recorder().calls.clear();
    // Turns the renderer off with no successor: the same three steps that begin a switch, with no
    // load after them.
    SendMessageA(window, WM_SYSKEYDOWN, VK_LEFT, 0); // Alt+Left: renderer off
    EXPECT_EQ(app.GetRenderer(), nullptr);
    EXPECT_EQ(GetEnvironment()->GetService("Renderer"), nullptr);
    EXPECT_EQ(Recorder().calls, (Calls{"renderer.Shutdown", "renderer.Detach", "renderer.unloaded"}));
}

namespace {

// Whether any pixel of the rows [top, bottom) is not black.
bool RowsHaveInk(const std::vector<uint32_t>& pixels, int width, int top, int bottom)
{
    // Pixels are stored row by row from the top: at a width of 640, column 3 of row 2 is entry 2 *
    // 640 + 3 = 1283. The mask leaves out the top byte, so a black pixel counts as black whatever
    // that byte holds.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) != 0)
                return true;
    return false;
}

} // namespace

// Without a renderer the window paints the console itself, at the same heights as the renderer
// does: the newest line from 450 and the input from 465.
TEST_F(PluginSwitchTest, ConsoleIsPaintedWithGdiWithoutRenderer)
{
    Open();
    HWND window = app.GetWindow();
    app.ToggleConsole();
    app.ConsolePrint("newest line");
    app.Type("typed");
    // Sent and not posted, so the painting is done before the pixels are read.
    SendMessageA(window, WM_PAINT, 0, 0);

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadSurfacePixels(window, pixels, width, height));
    // The row numbers below hold for a surface 480 pixels high, so another height must stop the
    // test here.
    ASSERT_EQ(height, 480);
    EXPECT_TRUE(RowsHaveInk(pixels, width, 465, 480)); // the input line
    EXPECT_TRUE(RowsHaveInk(pixels, width, 450, 464)); // the newest line
    EXPECT_FALSE(RowsHaveInk(pixels, width, 0, 400));  // nothing older
}
