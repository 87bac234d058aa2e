/*
 * Checks the named event queue and the typed event source, above all what happens when listeners
 * come and go during a delivery. Recording listeners write what they receive into a shared
 * journal, and an optional action lets them change the listeners or post from inside a delivery.
 * Posted events wait for Dispatch, while the event source calls its listeners at once or drains
 * records queued at them. The journal's order shows who was served, and when.
 */
#include "LogCapture.h"
#include "framework/CEventQueue.h"
#include "framework/EventSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what it receives into a shared journal as "<name>:<text>" and runs
// an optional action on every event.
struct Recorder : IListener<Event> {
    Recorder(std::string name, std::vector<std::string>& journal) : name(std::move(name)), journal(journal) {}
    bool OnEvent(const Event* event) override
    {
        journal.push_back(name + ":" + event->text);
        if (action)
            action(*event);
        // The event is left unhandled; the action has already run by then.
        return false;
    }
    std::string name;
    std::vector<std::string>& journal;
    std::function<void(const Event&)> action;
};

struct EventQueueTest : ::testing::Test {
    // Events are delivered only under registered names, so the tests' name is registered up front,
    // on a queue separate from the global one.
    EventQueueTest() { queue.RegisterEvent("Test.Ping"); }
    CEventQueue queue;
    // Declared ahead of the recorders, which hold references to it.
    std::vector<std::string> journal;
    Recorder a{"A", journal};
    Recorder b{"B", journal};
    Recorder c{"C", journal};
};

using Journal = std::vector<std::string>;

} // namespace

TEST_F(EventQueueTest, NamesGetStableIdsThatAreNeverReused)
{
    // The queue's own two events take 1 and 2.
    EXPECT_EQ(queue.FindEvent("Queue.AddListener"), 1);
    EXPECT_EQ(queue.FindEvent("Queue.RemoveListener"), 2);
    int32_t ping = queue.FindEvent("Test.Ping");
    EXPECT_EQ(ping, 3);
    // Registering a known name again gives back its id instead of a new one.
    EXPECT_EQ(queue.RegisterEvent("Test.Ping"), ping);
    EXPECT_TRUE(queue.UnregisterEvent(ping));
    EXPECT_FALSE(queue.UnregisterEvent(ping));
    EXPECT_EQ(queue.FindEvent("Test.Ping"), 0);
    // Id 3 is retired with its registration, so an old id kept somewhere cannot come to mean a new
    // event.
    EXPECT_EQ(queue.RegisterEvent("Test.Ping"), 4);
}

TEST_F(EventQueueTest, DeliversListenerByListenerInPostingOrder)
{
    queue.AddListener(&a);
    queue.AddListener(&b);
    queue.AddListener(&a); // a second add is ignored
    queue.Post("Test.Ping", "1", 7);
    // The name is not registered, so no listener sees this event.
    queue.Post("Test.Unknown", "dropped");
    queue.Post("Test.Ping", "2");
    queue.Dispatch();
    // A receives the whole batch before B gets its first event.
    EXPECT_EQ(journal, (Journal{"A:1", "A:2", "B:1", "B:2"}));
    journal.clear();
    queue.Dispatch();
    EXPECT_TRUE(journal.empty());
}

TEST_F(EventQueueTest, EventCarriesIdTextAndParameters)
{
    Event seen{};
    // Copies the event, so it can be checked after the dispatch is over.
    a.action = [&](const Event& e) { seen = e; };
    queue.AddListener(&a);
    intptr_t pointer = reinterpret_cast<intptr_t>(&b);
    // The first parameter is wide enough for a pointer, which the queue's own listener events rely
    // on.
    queue.Post("Test.Ping", "text", pointer, -2, 3, 4);
    queue.Dispatch();
    EXPECT_EQ(seen.id, queue.FindEvent("Test.Ping"));
    EXPECT_EQ(seen.text, "text");
    EXPECT_EQ(seen.p1, pointer);
    EXPECT_EQ(seen.p2, -2);
    EXPECT_EQ(seen.p4, 4);
}

TEST_F(EventQueueTest, EventPostedDuringDispatchArrivesInTheNextOne)
{
    queue.AddListener(&a);
    queue.AddListener(&b);
    a.action = [&](const Event& e) {
        // Acts on the first event only, or each dispatch would leave another event behind.
        if (e.text == "first")
            queue.Post("Test.Ping", "second");
    };
    queue.Post("Test.Ping", "first");
    queue.Dispatch();
    // B's turn comes after the new event was posted, yet B does not see it: a dispatch delivers
    // only what was waiting when it began.
    EXPECT_EQ(journal, (Journal{"A:first", "B:first"}));
    journal.clear();
    queue.Dispatch();
    EXPECT_EQ(journal, (Journal{"A:second", "B:second"}));
}

TEST_F(EventQueueTest, ListenerRemovedDuringDispatchGetsNothingMore)
{
    queue.AddListener(&a);
    queue.AddListener(&b);
    // C is registered and would have its turn last, so a removal by A comes in time.
    queue.AddListener(&c);
    // A removes C before C's turn; B removes itself after its first event.
    a.action = [&](const Event&) { queue.RemoveListener(&c); };
    b.action = [&](const Event&) { queue.RemoveListener(&b); };
    queue.Post("Test.Ping", "1");
    queue.Post("Test.Ping", "2");
    queue.Dispatch();
    // B loses its second event although both were in the batch. A removes C twice, and the repeat
    // changes nothing.
    EXPECT_EQ(journal, (Journal{"A:1", "A:2", "B:1"}));
    EXPECT_TRUE(queue.HasListener(&a));
    EXPECT_FALSE(queue.HasListener(&b));
    EXPECT_FALSE(queue.HasListener(&c));
}

TEST_F(EventQueueTest, ListenerAddedDuringDispatchWaitsForTheNextOne)
{
    queue.AddListener(&a);
    a.action = [&](const Event&) { queue.AddListener(&b); };
    queue.Post("Test.Ping", "1");
    queue.Dispatch();
    EXPECT_EQ(journal, (Journal{"A:1"}));
    // B already counts as a listener, although this dispatch passed it over.
    EXPECT_TRUE(queue.HasListener(&b));
    journal.clear();
    queue.Post("Test.Ping", "2");
    queue.Dispatch();
    // A's action adds B a second time here, which is ignored: B gets the event once.
    EXPECT_EQ(journal, (Journal{"A:2", "B:2"}));
}

TEST_F(EventQueueTest, RemovedListenerAddedBackStaysRegistered)
{
    queue.AddListener(&a);
    queue.AddListener(&b);
    // Removed and added back within one dispatch.
    a.action = [&](const Event&) {
        // The removal is still pending when B is added back, so the add has to cancel it;
        // otherwise the end of the dispatch would drop B.
        queue.RemoveListener(&b);
        queue.AddListener(&b);
    };
    queue.Post("Test.Ping", "1");
    queue.Dispatch();
    EXPECT_TRUE(queue.HasListener(&b));

    // Removed in one dispatch, added back afterwards.
    a.action = [&](const Event&) { queue.RemoveListener(&b); };
    queue.Post("Test.Ping", "2");
    queue.Dispatch();
    EXPECT_FALSE(queue.HasListener(&b));
    // Otherwise A would remove B again before B's turn in the last dispatch.
    a.action = nullptr;
    queue.AddListener(&b);
    journal.clear();
    queue.Post("Test.Ping", "3");
    queue.Dispatch();
    EXPECT_EQ(journal, (Journal{"A:3", "B:3"}));
}

TEST_F(EventQueueTest, AddedRemovedAndAddedAgainInOneDispatchIsAListener)
{
    queue.AddListener(&a);
    // Directly, from inside a delivery.
    a.action = [&](const Event&) {
        // The last call decides: neither the pending add nor the pending removal may win over the
        // final add.
        queue.AddListener(&b);
        queue.RemoveListener(&b);
        queue.AddListener(&b);
    };
    queue.Post("Test.Ping", "1");
    queue.Dispatch();
    EXPECT_TRUE(queue.HasListener(&b));
    a.action = nullptr;

    // Through the queue's own events, all three delivered by one dispatch.
    const intptr_t cPointer = reinterpret_cast<intptr_t>(&c);
    // The listener travels as a pointer in the first parameter, and the queue handles the request
    // when the event is delivered.
    queue.Post("Queue.AddListener", cPointer);
    queue.Post("Queue.RemoveListener", cPointer);
    queue.Post("Queue.AddListener", cPointer);
    queue.Dispatch();
    EXPECT_TRUE(queue.HasListener(&c));

    journal.clear();
    queue.Post("Test.Ping", "2");
    queue.Dispatch();
    // One entry each: the repeated adds left no duplicates.
    EXPECT_EQ(journal, (Journal{"A:2", "B:2", "C:2"}));
}

TEST_F(EventQueueTest, ListenersChangeThroughTheQueuesOwnEvents)
{
    // The queue listens to its own events, so the count does not start at 0 and only the
    // difference is checked.
    size_t before = queue.ListenerCount();
    queue.Post("Queue.AddListener", reinterpret_cast<intptr_t>(&a));
    queue.Post("Queue.AddListener", reinterpret_cast<intptr_t>(&a));
    EXPECT_FALSE(queue.HasListener(&a)); // takes effect on delivery
    queue.Dispatch();
    // Two requests for the same listener add it once.
    EXPECT_EQ(queue.ListenerCount(), before + 1);
    EXPECT_TRUE(journal.empty()); // added during the dispatch that carried the request

    queue.Post("Test.Ping", "x");
    queue.Post("Queue.RemoveListener", reinterpret_cast<intptr_t>(&a));
    queue.Dispatch();
    // The queue itself, the first listener, removes A before A's turn.
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(queue.HasListener(&a));
}

TEST(EventQueueLifetime, ReportsNamesLeftRegisteredAtDestruction)
{
    ScopedLogCapture log;
    {
        // The queue lives in a block of its own, so its destructor reports while the capture is
        // still open.
        CEventQueue queue;
        queue.RegisterEvent("App.Left");
        queue.RegisterEvent("App.AlsoLeft");
        int32_t gone = queue.RegisterEvent("App.Gone");
        queue.UnregisterEvent(gone);
    }
    // The names come in alphabetical order, not in order of registration, and the queue's own two
    // events are not counted.
    EXPECT_EQ(log.Lines(),
              (Journal{"CEventQueue 2 Events not unregistered!\n", "Event App.AlsoLeft\n", "Event App.Left\n"}));
    log.Clear();
    {
        CEventQueue clean;
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(EventQueueLifetime, GlobalQueueIsOneObject)
{
    EXPECT_NE(GetGlobalQueue(), nullptr);
    // Code that fetches the queue separately must share one set of ids and listeners.
    EXPECT_EQ(GetGlobalQueue(), GetGlobalQueue());
}

// EventSource and the queued records of a listener.

namespace {

// Notes each value and answers true for one chosen number only. The preset -1 matches none of the
// values used here, so a sink handles nothing until told to.
struct Sink : IListener<int> {
    explicit Sink(std::vector<std::string>& journal, std::string name) : journal(journal), name(std::move(name)) {}
    bool OnEvent(const int* value) override
    {
        journal.push_back(name + ":" + std::to_string(*value));
        if (action)
            action(*value);
        return *value == answerTrueFor;
    }
    std::vector<std::string>& journal;
    std::string name;
    int answerTrueFor = -1;
    std::function<void(int)> action;
};

} // namespace

TEST(EventSource, DispatchReportsWhetherAnyListenerHandled)
{
    Journal journal;
    Sink first(journal, "1"), second(journal, "2");
    EventSource<int> source;
    source.AddListener(&first);
    source.AddListener(&second);
    // The second add is ignored, so the first sink is called once per value.
    source.AddListener(&first);
    second.answerTrueFor = 5;
    EXPECT_FALSE(source.Dispatch(4));
    // The first sink answers false and the second true; one true is enough for the result.
    EXPECT_TRUE(source.Dispatch(5));
    EXPECT_EQ(journal, (Journal{"1:4", "2:4", "1:5", "2:5"}));
    source.RemoveListener(&first);
    // Removing a listener that is already gone has no effect on the others.
    source.RemoveListener(&first);
    EXPECT_EQ(source.ListenerCount(), 1u);
}

TEST(EventSource, ChangesDuringDispatchApplyWhenTheOutermostEnds)
{
    Journal journal;
    Sink first(journal, "1"), second(journal, "2"), third(journal, "3");
    EventSource<int> source;
    source.AddListener(&first);
    source.AddListener(&second);
    first.action = [&](int value) {
        // The nested dispatch calls this action again with 2; the check keeps it from nesting
        // further.
        if (value == 1) {
            source.RemoveListener(&second);
            source.AddListener(&third);
            source.Dispatch(2); // nested: changes stay pending
            EXPECT_FALSE(source.HasListener(&third));
        }
    };
    source.Dispatch(1);
    // The second sink is passed over from its removal on, and the third is not yet served, even by
    // the nested dispatch.
    EXPECT_EQ(journal, (Journal{"1:1", "1:2"}));
    EXPECT_TRUE(source.HasListener(&first));
    EXPECT_FALSE(source.HasListener(&second));
    EXPECT_TRUE(source.HasListener(&third));
}

TEST(EventSource, DrainStopsAfterTheHandledRecord)
{
    Journal journal;
    Sink sink(journal, "s");
    // Handling 2 ends the drain, so record 3 stays queued until the next call.
    sink.answerTrueFor = 2;
    sink.QueueRecord(1);
    sink.QueueRecord(2);
    sink.QueueRecord(3);
    sink.DrainQueue();
    EXPECT_EQ(journal, (Journal{"s:1", "s:2"}));
    EXPECT_EQ(sink.QueuedRecordCount(), 1u);
    sink.DrainQueue();
    EXPECT_EQ(journal.back(), "s:3");
    EXPECT_EQ(sink.QueuedRecordCount(), 0u);
}

TEST(EventSource, DrainingListenerQueuesKeepsListenerChangesPending)
{
    Journal journal;
    Sink first(journal, "1"), second(journal, "2");
    EventSource<int> source;
    source.AddListener(&first);
    source.AddListener(&second);
    first.action = [&](int) {
        source.RemoveListener(&second);
        // Unlike delivery, which stops at once, the listener list changes only when the drain is
        // over.
        EXPECT_TRUE(source.HasListener(&second));
        first.QueueRecord(9); // waits for the next drain
    };
    first.QueueRecord(1);
    second.QueueRecord(2);
    source.DrainListenerQueues();
    // Record 2 is not delivered, since its sink was removed before its turn. Record 9 was queued
    // during the drain and stays behind.
    EXPECT_EQ(journal, (Journal{"1:1"}));
    EXPECT_FALSE(source.HasListener(&second));
    EXPECT_EQ(first.QueuedRecordCount(), 1u);
}
