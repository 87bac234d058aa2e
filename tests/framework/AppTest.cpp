/*
 * Runs the application's main loop under a clock that moves when a script advances it, and checks
 * how time, messages, states and shutdown work together. The loop calls the script on its passes,
 * and the script steers by the pass number, because what it posts or advances shows its effect in
 * a later pass. States, window procedure and renderer write lines through Note into one journal,
 * reached by a global pointer that the fixture sets. Comparing the whole journal checks order as
 * well as content. A script has to quit or close in the end, or Run does not return.
 */
#include "LogCapture.h"
#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/Console.h"
#include "framework/GameState.h"
#include "framework/IEnvironment.h"
#include "framework/VarnekApp.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Window.h"
#include "support/ScriptedApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;
// Borrowed from the running AppTest fixture, which owns the vector; null while no such fixture
// exists.
Journal* g_appJournal = nullptr;

void Note(const std::string& line)
{
    // Without a fixture the line is dropped, so states and applications may also be used outside
    // AppTest.
    if (g_appJournal != nullptr)
        g_appJournal->push_back(line);
}

// Writes its entering, leaving and deletion to the journal and counts its steps. Clone makes a
// fresh object, so the copy starts with 0 ticks and without this one's parameters.
struct NotedState : GameState {
    NotedState() { name = "TSNoted"; }
    ~NotedState() override { Note(name + " deleted"); }
    GameState* Clone() override { return new NotedState; }
    void Enter() override { Note(name + " enter"); }
    void Exit() override { Note(name + " exit"); }
    void Render(IRenderer*) override {}
    void Tick() override { ++ticks; }
    int ticks = 0;
};

// Lets App.ChangeState and App.PushState find the state by the name in their event text.
ClassRegistration<NotedState> s_noted("TSNoted");

// The scripted application, noting its end and the messages it handles.
struct TestApp : ScriptedApp<TestApp> {
    void OnDestroy() override
    {
        // Taken at the moment of the call, so the line proves that the states are gone while the
        // window still exists.
        Note("OnDestroy with " + std::to_string(StateCount()) + " states, window " +
             (IsWindow(GetWindow()) ? "alive" : "gone"));
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The count rises with the scripted updates and not with the messages, so a message
        // handled between two updates carries the number of the earlier one.
        if (message == WM_USER)
            Note("user message in pass " + std::to_string(passes));
        // The application handles the message before the WM_CLOSE note is written, so that the
        // note tells what handling did to the window.
        LRESULT result = VarnekApp::WindowProc(message, wParam, lParam);
        if (message == WM_CLOSE)
            Note(std::string("WM_CLOSE handled, window ") + (IsWindow(GetWindow()) ? "alive" : "gone"));
        return result;
    }
    // Queues the message for the loop instead of calling the window procedure, so it is not
    // handled while the script is still running.
    void Post(UINT message, WPARAM wParam = 0) { PostMessageA(GetWindow(), message, wParam, 0); }
    // Compares whole lines. Console lines carry no line end, while the captured log records do.
    bool ConsoleSays(const std::string& line) const
    {
        for (const std::string& shown : m_console->Lines())
            if (shown == line)
                return true;
        return false;
    }
};

// An application whose start fails, with the exit code it sets (0: none).
struct FailingApp : TestApp {
    explicit FailingApp(int32_t code) : code(code) {}
    bool InitInstance() override
    {
        // With 0 the exit code stays untouched, which leaves the choice of a failure code to Run.
        if (code != 0)
            m_exitCode = code;
        return false;
    }
    int32_t code;
};

struct AppTest : ::testing::Test {
    AppTest()
    {
        // Journal and clock are set before the test body builds its application, so it starts at
        // 100 s with its notes recorded.
        g_appJournal = &journal;
        EnableSteppedClock(true);
        SetSteppedClockSeconds(100.0);
    }
    ~AppTest() override
    {
        // The clock switch is global and would reach into later tests. The pointer is cleared here
        // because the journal member is destroyed right after this body.
        EnableSteppedClock(false);
        g_appJournal = nullptr;
    }
    void Open(TestApp& app)
    {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(app.CreateMainWindow(0x100C0000, 640, 480, "Quorrel test", 0, 106, 0));
        ASSERT_NE(app.GetWindow(), nullptr);
    }
    Journal journal;
};

} // namespace

TEST_F(AppTest, StallRunsTwentyStepsAndDropsTheBacklog)
{
    TestApp app;
    Open(app);
    std::vector<int> ticksAtUpdate;
    app.script = [&](TestApp& a) {
        // Records the steps done before each update, so the difference between two entries is what
        // one pass ran.
        ticksAtUpdate.push_back(a.ticks);
        if (a.passes == 1) {
            AdvanceSteppedClock(0.12); // two steps due, 0.02 s left over
        } else if (a.passes == 2) {
            // With the 0.02 s left over, 2.02 s are due, or 40 steps of 0.05 s; the pass runs 20
            // of them.
            AdvanceSteppedClock(2.0);
        } else {
            // Equal clocks mean that no time is still owed: the steps beyond the twentieth were
            // given up, not saved for later passes.
            EXPECT_EQ(a.GetStepClock(), a.GetLastFrameTime());
            a.RequestQuit(0);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(ticksAtUpdate.size(), 3u);
    EXPECT_EQ(ticksAtUpdate[0], 0);
    EXPECT_EQ(ticksAtUpdate[1], 2);
    EXPECT_EQ(ticksAtUpdate[2], 22);
    // An advance made in pass 1 reaches the update of pass 2, which is index 1 here.
    EXPECT_NEAR(app.deltas[1], 0.12f, 1e-4);
    EXPECT_NEAR(app.deltas[2], 0.25f, 1e-6); // the most one pass hands on
}

TEST_F(AppTest, TimeAwayIsHandedOnAQuarterSecondAtMost)
{
    TestApp app;
    Open(app);
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            // The loop handles this before the second update, so the application is already
            // inactive when pass 2 advances the clock.
            a.Post(WM_ACTIVATE, WA_INACTIVE);
        } else if (a.passes == 2) {
            // Minimised for three seconds, then back.
            AdvanceSteppedClock(3.0);
            // An inactive loop waits for a message, and this one is there to wake it; without it
            // there would be no third pass.
            a.Post(WM_ACTIVATE, WA_ACTIVE);
        } else if (a.passes == 3) {
            AdvanceSteppedClock(0.2); // under the cap: handed on whole
        } else {
            a.RequestQuit(0);
        }
    };
    app.Run();
    ASSERT_EQ(app.deltas.size(), 4u);
    // The 3 s spent away arrive in the third update, cut to the cap.
    EXPECT_NEAR(app.deltas[2], 0.25f, 1e-6);
    EXPECT_NEAR(app.deltas[3], 0.2f, 1e-4);
}

TEST_F(AppTest, TopStateTicksBeforeTheApplication)
{
    TestApp app;
    Open(app);
    // The application's stack owns the state after the push. The raw pointer stays good in the
    // script because the state is deleted only at shutdown.
    NotedState* state = new NotedState;
    app.PushState(state);
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            // Five steps of 0.05 s, which must reach both the top state and the application.
            AdvanceSteppedClock(0.25);
        } else {
            EXPECT_EQ(state->ticks, 5);
            EXPECT_EQ(a.ticks, 5);
            a.RequestQuit(0);
        }
    };
    app.Run();
}

TEST_F(AppTest, CloseEndsThePassWithTheShutdownSequence)
{
    TestApp app;
    Open(app);
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            a.PushState(new NotedState);
            // Handled at the start of the next pass, after the state has been entered.
            a.Post(WM_CLOSE);
        } else {
            Note("update in pass " + std::to_string(a.passes));
        }
    };
    EXPECT_EQ(app.Run(), 0);
    // WM_CLOSE only asks for the end: the pass that handles it still gets its update. Then the
    // state is left and deleted, and OnDestroy runs before the window goes.
    EXPECT_EQ(journal, (Journal{"TSNoted enter", "WM_CLOSE handled, window alive", "update in pass 2", "TSNoted exit",
                                "TSNoted deleted", "OnDestroy with 0 states, window alive"}));
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_EQ(app.passes, 2);
}

TEST_F(AppTest, InactiveLoopWaitsForMessagesAndRunsNoFrames)
{
    TestApp app;
    Open(app);
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            EXPECT_TRUE(a.IsActive());
            a.Post(WM_ACTIVATE, WA_INACTIVE);
        } else if (a.passes == 2) {
            EXPECT_FALSE(a.IsActive());
            // Each of these is one pass of its own, without update or frame.
            a.Post(WM_USER);
            a.Post(WM_USER);
            a.Post(WM_ACTIVATE, WA_ACTIVE);
            // Although it follows the activation, this message too is handled before the third
            // update, so its note still says pass 2.
            a.Post(WM_USER);
        } else {
            EXPECT_TRUE(a.IsActive());
            a.RequestQuit(0);
        }
    };
    app.Run();
    EXPECT_EQ(journal, (Journal{"user message in pass 2", "user message in pass 2", "user message in pass 2",
                                "OnDestroy with 0 states, window alive"}));
    // Four messages were handled while the loop waited, and none of them added an update.
    EXPECT_EQ(app.passes, 3);
}

TEST_F(AppTest, QueueRequestsChangeStatesAndShutDownWithTheExitCode)
{
    TestApp app;
    Open(app);
    CEventQueue* queue = GetGlobalQueue();
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            // The text holds the state's name and, in brackets, its parameters; the blanks inside
            // the brackets do not end up in key or value.
            queue->Post("App.ChangeState", "TSNoted( Road=12 )");
        } else if (a.passes == 2) {
            ASSERT_EQ(a.StateCount(), 1u);
            EXPECT_EQ(a.TopState()->parameters, (GameState::ParameterMap{{"Road", "12"}}));
            // A push keeps the state below, so the count goes to 2, whereas the change before it
            // left one state.
            queue->Post("App.PushState", "TSNoted");
        } else if (a.passes == 3) {
            EXPECT_EQ(a.StateCount(), 2u);
            queue->Post("App.PopState");
        } else if (a.passes == 4) {
            EXPECT_EQ(a.StateCount(), 1u);
            // The number travels as the event's first parameter and becomes the result of Run.
            queue->Post("App.ShutDown", 3);
        }
    };
    EXPECT_EQ(app.Run(), 3);
    // The request is carried out before another update, so the script is not called a fifth time.
    EXPECT_EQ(app.passes, 4);
    EXPECT_EQ(app.StateCount(), 0u);
}

// A program whose start failed ends with a failure code (its own, if it set
// one), and says so; a state change to a name nobody registered is an error.
// Errors show on the console too.
TEST_F(AppTest, FailedStartAndUnknownStatesAreErrorsOnTheConsole)
{
    // With 0 the application sets no code and Run must supply 1; with 4 its own code must come
    // through unchanged.
    for (int32_t code : {0, 4}) {
        FailingApp app(code);
        Open(app);
        // Opened after the window is made, so the count covers what Run logs.
        ScopedLogCapture log;
        EXPECT_EQ(app.Run(), code != 0 ? code : 1);
        EXPECT_EQ(app.GetExitCode(), code != 0 ? code : 1);
        EXPECT_EQ(log.Count("[Error]VarnekApp: InitInstance failed; the program ends\n"), 1u);
        EXPECT_TRUE(app.ConsoleSays("[Error]VarnekApp: InitInstance failed; the program ends"));
    }

    TestApp app;
    Open(app);
    app.script = [](TestApp& a) {
        // The name must stay unregistered for this test. The failed change is reported but does
        // not stop the loop, so the next pass can quit with 0.
        if (a.passes == 1)
            GetGlobalQueue()->Post("App.ChangeState", "TSNowehre");
        else
            a.RequestQuit(0);
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.ConsoleSays("[Error]VarnekApp: Trying to change to unregistered state TSNowehre"));
}

TEST_F(AppTest, ConstructionRegistersTheFrameworkServicesAndEvents)
{
    // Both are fetched before the application exists and are used again after it is gone.
    IEnvironment* environment = GetEnvironment();
    CEventQueue* queue = GetGlobalQueue();
    {
        // No window is created and Run is not called: the constructor alone has to register
        // everything.
        TestApp app;
        EXPECT_EQ(environment->GetService("GlobalRegistry"), &app.Variables());
        EXPECT_EQ(environment->GetService("GlobalQueue"), queue);
        EXPECT_NE(environment->GetService("ImageLoader"), nullptr);
        for (const char* name : {"App.ChangeState", "App.PushState", "App.PopState", "App.ShutDown",
                                 "App.StateInitialized", "App.StateExited"})
            EXPECT_NE(queue->FindEvent(name), 0) << name;
    }
    // The destructor has to withdraw what the constructor registered, or the environment would
    // hand out pointers into a dead application.
    EXPECT_EQ(environment->GetService("GlobalRegistry"), nullptr);
    EXPECT_EQ(environment->GetService("GlobalQueue"), nullptr);
    EXPECT_EQ(environment->GetService("ImageLoader"), nullptr);
    // An id of 0 means that the name is unknown.
    EXPECT_EQ(queue->FindEvent("App.ChangeState"), 0);
    EXPECT_EQ(queue->FindEvent("App.StateExited"), 0);
}

// An opening quote does not start a new argument, but a closing one ends it even without a blank:
// ab"c d"e gives two arguments. An empty pair of quotes is an argument of its own, and an open
// quote runs to the end of the line.
TEST(CommandLine, SplitsAtBlanksOutsideQuotes)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"quorrel", {"quorrel"}},
        {"  quorrel   -a  b ", {"quorrel", "-a", "b"}},
        {"\"C:\\My Games\\quorrel.exe\" x", {"C:\\My Games\\quorrel.exe", "x"}},
        {"quorrel \"\" x", {"quorrel", "", "x"}},
        {"quorrel \"open ended", {"quorrel", "open ended"}},
        {"quorrel \"", {"quorrel", ""}},
        {"ab\"c d\"e", {"abc d", "e"}}, // the quoted text joins what came before
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarnekApp::SplitCommandLine(c.line), c.arguments) << c.line;
}

// With a renderer in place: the size announcements and the frame's order.

#include "support/RecordingRenderer.h"

namespace {

// Replaces the frame and device calls with notes, so the journal shows them in order among those
// of the application and its listeners.
struct NotingRenderer : RecordingRenderer {
    void Shutdown() override { Note("renderer shutdown"); }
    void ResetDevice() override { Note("reset"); }
    bool BeginFrame() override
    {
        Note("begin");
        return true;
    }
    void EndFrame() override { Note("end"); }
    void Present(int, int) override { Note("present"); }
};

// Writes kind and both values, for example "window event 1 640x480". The answer false leaves the
// event unhandled.
struct WindowEventNotes : IListener<WindowEvent> {
    bool OnEvent(const WindowEvent* e) override
    {
        Note("window event " + std::to_string(e->kind) + " " + std::to_string(e->a) + "x" + std::to_string(e->b));
        return false;
    }
};

struct RenderedApp : TestApp {
    // The renderer stays the test's property: the application shuts it down and forgets it, but
    // must not delete it.
    void UseRenderer(IRenderer* renderer) { m_renderer = renderer; }
    void Draw(IRenderer* renderer) override { Note(renderer == GetRenderer() ? "draw" : "draw elsewhere"); }
};

} // namespace

TEST_F(AppTest, RendererGetsTheSizeAnnouncedAndFramesInOrder)
{
    // Renderer and listener are declared before the application, so they are destroyed after it
    // and its pointers to them stay valid.
    NotingRenderer renderer;
    WindowEventNotes sizes;
    RenderedApp app;
    ASSERT_TRUE(app.CreateMainWindow(0x100C0000, 640, 480, "Quorrel test", 0, 106, 0));
    app.UseRenderer(&renderer);
    app.WindowEvents().AddListener(&sizes);
    app.script = [&](TestApp& a) {
        if (a.passes == 1) {
            Note("update");
            // A resize: the device is reset and the new size announced.
            renderer.width = 320;
            renderer.height = 240;
            // Called directly, so the reset happens before this pass draws its frame. The message
            // carries zeros, which shows that the announced 320x240 comes from the renderer.
            a.WindowProc(WM_SIZE, 0, 0);
        } else {
            a.RequestQuit(0);
        }
    };
    EXPECT_EQ(app.Run(), 0);
    // The first size is announced before any update. The quit in pass 2 still lets that pass
    // finish its frame, and only then is the renderer shut down, ahead of OnDestroy.
    EXPECT_EQ(journal, (Journal{"window event 1 640x480", "update", "reset", "window event 1 320x240",
                                "window event 3 0x0", "begin", "draw", "end", "present", "begin", "draw", "end",
                                "present", "renderer shutdown", "OnDestroy with 0 states, window alive"}));
    EXPECT_EQ(app.GetRenderer(), nullptr);
}
