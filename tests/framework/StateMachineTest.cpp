/*
 * Drives a state machine with states that write each call they get into a journal. Those calls are
 * noted at once, while the machine's initialized and exited events wait in the global queue until
 * Dispatch hands them to the listener. Tests therefore dispatch at the point where the event lines
 * should appear. Requests are passed directly to the machine as events holding a text or a ready
 * state, and the last test checks the text parser alone.
 */
#include "framework/StateMachine.h"
#include "LogCapture.h"
#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/GameState.h"
#include "framework/StateRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;
// Global because the registry creates states without a journal to hand them. It is null outside a
// fixture, and Note then drops the line.
Journal* g_journal = nullptr;

void Note(const std::string& line)
{
    if (g_journal != nullptr)
        g_journal->push_back(line);
}

struct JournalState : GameState {
    // The default name is what a state made through the registry carries, since no name is passed
    // there.
    explicit JournalState(const std::string& stateName = "TSJournal") { name = stateName; }
    // Noted from the destructor, so the journal also proves when the machine deletes a state it
    // owns.
    ~JournalState() override { Note(name + " deleted"); }
    GameState* Clone() override { return new JournalState(name); }
    void Enter() override { Note(name + " enter"); }
    void Exit() override { Note(name + " exit"); }
    void Render(IRenderer*) override {}
    // Whole milliseconds keep the expected text exact: 0.25 seconds reads as 250.
    void Update(float seconds) override { Note(name + " update " + std::to_string(static_cast<int>(seconds * 1000))); }
    void Tick() override { Note(name + " tick"); }
    void Pause() override { Note(name + " pause"); }
    void Resume() override { Note(name + " resume"); }
    bool OnNotify(const GuiNotification*) override
    {
        Note(name + " notify");
        return true;
    }
};

// Makes the name known to the class registry, so that change and push requests can create this
// state from text.
ClassRegistration<JournalState> s_registration("TSJournal");

// Notes the state events of the global queue.
struct StateEventListener : IListener<Event> {
    bool OnEvent(const Event* event) override
    {
        CEventQueue* queue = GetGlobalQueue();
        if (event->id == queue->FindEvent("App.StateInitialized"))
            Note("initialized " + event->text);
        else if (event->id == queue->FindEvent("App.StateExited"))
            Note("exited " + event->text);
        return false;
    }
};

struct StateMachineTest : ::testing::Test {
    StateMachineTest()
    {
        g_journal = &journal;
        GetGlobalQueue()->AddListener(&events);
    }
    // The order matters: popping queues the last exit events, and Dispatch delivers them while the
    // listener is still there, so they don't turn up in the next test. The listener must leave the
    // global queue before it is destroyed as a member.
    ~StateMachineTest() override
    {
        machine.PopAllStates();
        GetGlobalQueue()->Dispatch();
        GetGlobalQueue()->RemoveListener(&events);
        g_journal = nullptr;
    }
    Event Request(const std::string& text, intptr_t p1 = 0) { return Event{0, p1, 0, 0, 0, text}; }

    Journal journal;
    StateEventListener events;
    StateMachine machine;
};

} // namespace

TEST_F(StateMachineTest, ChangeExitsAndDeletesTheOldStateBeforeEnteringTheNew)
{
    machine.PushState(new JournalState("old"));
    GetGlobalQueue()->Dispatch();
    journal.clear();
    JournalState* next = new JournalState("new");
    machine.ChangeState(next);
    GetGlobalQueue()->Dispatch();
    // The direct calls come first, although "exited old" was queued before "new enter" ran,
    // because the events were held until Dispatch.
    EXPECT_EQ(journal, (Journal{"old exit", "old deleted", "new enter", "exited old", "initialized new"}));
    EXPECT_EQ(machine.TopState(), next);
    EXPECT_EQ(next->owner, &machine);
    EXPECT_EQ(machine.StateCount(), 1u);
}

TEST_F(StateMachineTest, PushPausesTheTopAndPopResumesIt)
{
    machine.PushState(new JournalState("low"));
    // A null state is ignored: "low" is paused only once, by the push of "high".
    machine.PushState(nullptr);
    machine.PushState(new JournalState("high"));
    machine.PopState();
    machine.PopState();
    machine.PopState(); // empty: nothing
    EXPECT_EQ(journal, (Journal{"low enter", "low pause", "high enter", "high exit", "high deleted", "low resume",
                                "low exit", "low deleted"}));
    journal.clear();
    GetGlobalQueue()->Dispatch();
    EXPECT_EQ(journal, (Journal{"initialized low", "initialized high", "exited high", "exited low"}));
}

TEST_F(StateMachineTest, OnlyTheTopStateGetsTimeTicksAndNotifications)
{
    EXPECT_TRUE(machine.OnEvent(nullptr)); // empty stack: still handled, nothing else
    machine.PushState(new JournalState("a"));
    machine.PushState(new JournalState("b"));
    machine.PushState(new JournalState("c"));
    journal.clear();
    machine.UpdateStates(0.25f);
    machine.TickTopState();
    EXPECT_TRUE(machine.OnEvent(nullptr));
    // Lower states are still updated, but with zero seconds; the full 250 ms, the tick and the
    // notification go to the top one alone.
    EXPECT_EQ(journal, (Journal{"a update 0", "b update 0", "c update 250", "c tick", "c notify"}));
}

TEST_F(StateMachineTest, ChangeRequestCreatesTheNamedStateWithItsParameters)
{
    machine.PushState(new JournalState("old"));
    machine.ExecuteChangeRequest(Request("TSJournal( key=value , key2 = value2 )"));
    ASSERT_EQ(machine.StateCount(), 1u);
    GameState* top = machine.TopState();
    EXPECT_EQ(top->name, "TSJournal");
    // Blanks at the outer ends of an entry are cut, those around "=" stay. " key2 = value2 " thus
    // becomes the name "key2 " with the value " value2", and looking up "key2" finds nothing.
    EXPECT_EQ(top->parameters, (GameState::ParameterMap{{"key", "value"}, {"key2 ", " value2"}}));
    ASSERT_NE(top->GetParameter("key"), nullptr);
    EXPECT_EQ(*top->GetParameter("key"), "value");
    EXPECT_EQ(top->GetParameter("key2"), nullptr);

    // A state in p1 is taken as it is, the text is not looked at.
    JournalState* given = new JournalState("given");
    // The machine takes over the given state; the test must not delete it.
    machine.ExecuteChangeRequest(Request("TSJournal(x=1)", reinterpret_cast<intptr_t>(given)));
    EXPECT_EQ(machine.TopState(), given);
    EXPECT_TRUE(given->parameters.empty());

    // Neither a state nor a text: only the pop.
    machine.ExecuteChangeRequest(Request(""));
    EXPECT_EQ(machine.StateCount(), 0u);
}

// A mistyped state name is an error: it reaches the programmer on standard
// error and on the console even without a viewer.
TEST_F(StateMachineTest, UnregisteredRequestsLeaveTheStackAndAreErrors)
{
    ScopedLogCapture log;
    JournalState* current = new JournalState("current");
    machine.PushState(current);
    journal.clear();
    machine.ExecuteChangeRequest(Request("GSNowhere( Road=3 )"));
    machine.ExecuteChangeRequest(Request("TSJournal ( Road=3 )")); // the blank stays in the name
    machine.ExecutePushRequest(Request("TSJournal( Road=3 )"));    // pushes take the text as the name
    EXPECT_EQ(machine.TopState(), current);
    EXPECT_EQ(machine.StateCount(), 1u);
    // An empty journal shows that the name is looked up before anything is touched: the current
    // state was neither paused nor exited.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.Lines(), (Journal{"[Error]VarnekApp: Trying to change to unregistered state GSNowhere( Road=3 )\n",
                                    "[Error]VarnekApp: Trying to change to unregistered state TSJournal ( Road=3 )\n",
                                    "[Error]VarnekApp: Trying to push unregistered state TSJournal( Road=3 )\n"}));

    machine.ExecutePushRequest(Request("TSJournal"));
    EXPECT_EQ(machine.StateCount(), 2u);
    EXPECT_EQ(machine.TopState()->name, "TSJournal");
}

TEST(StateRequest, SplitsNameAndParameters)
{
    using Map = std::map<std::string, std::string>;
    // The first "(" ends the name, and the first ")" after it ends the parameters, so "S)x(a=1)"
    // keeps ")" in the name and "(b=2)" in "S(a=1)(b=2)" is dropped. Entries split at their first
    // "=", which makes "c==x" the value "=x". Entries without "=" are skipped, and of a repeated
    // name the last value wins.
    struct Case {
        const char* text;
        const char* name;
        Map parameters;
    } cases[] = {
        {"GSGame( Road=7 )", "GSGame", {{"Road", "7"}}},
        {"GSGame", "GSGame", {}},
        {"GSGame ( Road = 7 )", "GSGame ", {{"Road ", " 7"}}},
        {"S(a=1,b=2,a=3)", "S", {{"a", "3"}, {"b", "2"}}},
        {"S(a=1,,noequals, c==x )", "S", {{"a", "1"}, {"c", "=x"}}},
        {"S(=v)", "S", {{"", "v"}}},
        {"S()", "S", {}},
        {"S(a=1", "S", {}}, // no ")": only the name
        {"S)x(a=1)", "S)x", {{"a", "1"}}},
        {"S(a=1)(b=2)", "S", {{"a", "1"}}},
        {"(a=1)", "", {{"a", "1"}}},
        {"S(a=(b)", "S", {{"a", "(b"}}},
    };
    for (const Case& c : cases) {
        StateRequest request = ParseStateRequest(c.text);
        EXPECT_EQ(request.name, c.name) << c.text;
        EXPECT_EQ(request.parameters, c.parameters) << c.text;
    }
}
