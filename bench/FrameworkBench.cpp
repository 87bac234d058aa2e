// The event paths of one main-loop pass: posting and dispatching named
// events, synchronous dispatch to listeners, and state requests.
#include "framework/CEventQueue.h"
#include "framework/EventSource.h"
#include "framework/StateRequest.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Measures event delivery through CEventQueue and through EventSource, and the parsing of a state
// request. The listeners add a field of each event to a running count, so a delivery costs little
// beyond the call itself. Listeners are attached before the timed loop, and the rates count single
// deliveries, not passes.
struct CountingListener : IListener<Event> {
    bool OnEvent(const Event* event) override
    {
        count += event->p1;
        return false;
    }
    intptr_t count = 0;
};

struct CountingAppListener : IListener<AppEvent> {
    bool OnEvent(const AppEvent* event) override
    {
        count += event->a;
        return false;
    }
    int64_t count = 0;
};

// A pass's worth of events (range 0) delivered to range 1 listeners.
void BM_QueuePostAndDispatch(benchmark::State& state)
{
    CEventQueue queue;
    queue.RegisterEvent("Bench.Event");
    // Sized once and not changed afterwards: the queue is given pointers to the elements, and
    // growing the vector would move them.
    std::vector<CountingListener> listeners(static_cast<size_t>(state.range(1)));
    for (CountingListener& listener : listeners)
        queue.AddListener(&listener);
    for (auto _ : state) {
        // All posts come first and one Dispatch delivers them, so Args({8, 4}) makes 32 deliveries
        // a pass and Args({64, 16}) makes 1024.
        for (int64_t i = 0; i < state.range(0); ++i)
            queue.Post("Bench.Event", "text", 1);
        queue.Dispatch();
    }
    benchmark::DoNotOptimize(listeners.front().count);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_QueuePostAndDispatch)->Args({8, 4})->Args({64, 16});

void BM_EventSourceDispatch(benchmark::State& state)
{
    EventSource<AppEvent> source;
    std::vector<CountingAppListener> listeners(static_cast<size_t>(state.range(0)));
    for (CountingAppListener& listener : listeners)
        source.AddListener(&listener);
    // One event serves every pass, which keeps building its string out of the time.
    AppEvent event{4, 1, 0, std::string()};
    for (auto _ : state)
        benchmark::DoNotOptimize(source.Dispatch(&event));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventSourceDispatch)->Arg(4)->Arg(64);

void BM_ParseStateRequest(benchmark::State& state)
{
    for (auto _ : state) {
        StateRequest request = ParseStateRequest("GSGame( Road=12 , Mode = fast )");
        benchmark::DoNotOptimize(request.parameters.size());
    }
}
BENCHMARK(BM_ParseStateRequest);

} // namespace

BENCHMARK_MAIN();
