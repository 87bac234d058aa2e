// The GUI's per-frame costs: routing pointer moves through a panel of widgets,
// typing into an edit field, and one drawing pass of the whole tree.
#include <benchmark/benchmark.h>

#include "gui/Button.h"
#include "gui/Edit.h"
#include "gui/GuiRoot.h"
#include "gui/Scrollbar.h"
#include "support/FixedFont.h"
#include "support/RecordingRenderer.h"

namespace {

// Times pointer routing, typing and drawing on one widget tree that BuildPanel hangs under the
// shared GuiRoot. Because that root outlives each benchmark while the fonts and the renderer are
// locals, every benchmark ends with TearDown, which empties the root before those locals are
// destroyed. Panel paints nothing itself.
class Panel : public Widget {
public:
    Panel() : Widget(0, 0, 640, 480, 1) {}
    void Paint(IRenderer*, int, int) override {}
};

// A panel with a grid of 8 x 10 buttons, a scroll bar and a multi-line field.
Panel* BuildPanel(IFont* font)
{
    Panel* panel = new Panel();
    panel->SetEdge(WE_Raised, ~0u);
    GuiRoot::Instance().AddChild(panel);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 8; ++col) {
            // Ids run from 100 to 179. The last button starts at 428, 278 and ends at 484, 304,
            // clear of the scroll bar at 600 and the edit field at 320.
            Button* b = new Button(8 + col * 60, 8 + row * 30, 56, 26, 100 + row * 8 + col, 0);
            b->SetCaption("Button");
            b->SetFont(font);
            panel->AddChild(b);
        }
    panel->AddChild(new Scrollbar(600, 8, 20, 300, 0, 2));
    // The id 3 is what BM_TypeIntoEdit looks up before casting the result to Edit, so the two must
    // change together.
    Edit* edit = new Edit(8, 320, 400, 140, ES_MultiLine, 3);
    edit->SetFont(font);
    edit->SetCaption(std::string("one line\nanother line\na third line\nand a fourth"));
    panel->AddChild(edit);
    return panel;
}

void TearDown()
{
    GuiRoot& root = GuiRoot::Instance();
    // The active widget is cleared first, while it still exists, so that the root isn't left
    // pointing at a deleted edit field.
    root.SetActive(nullptr);
    root.DeleteChildren(false);
    root.FlushDeleted();
    root.SetRenderer(nullptr);
}

void BM_RoutePointerMoves(benchmark::State& state)
{
    FixedFont font;
    BuildPanel(&font);
    GuiRoot& root = GuiRoot::Instance();
    int i = 0;
    for (auto _ : state) {
        // Steps of 1 and 7 scatter the moves over the panel: pass 100 gives 100 and 700 % 640 =
        // 60. The remainders also keep both values within int16_t.
        InputEvent move{kInputPointerMoved, static_cast<int16_t>(i % 480), static_cast<int16_t>((i * 7) % 640), 0};
        benchmark::DoNotOptimize(root.HandleInput(move));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    TearDown();
}
BENCHMARK(BM_RoutePointerMoves);

void BM_TypeIntoEdit(benchmark::State& state)
{
    FixedFont font;
    Panel* panel = BuildPanel(&font);
    GuiRoot& root = GuiRoot::Instance();
    Edit* edit = static_cast<Edit*>(panel->FindByID(3));
    root.SetActive(edit);
    int i = 0;
    for (auto _ : state) {
        InputEvent c{kInputCharacter, 0, 0, 'a' + i % 26};
        root.HandleInput(c);
        // Emptying the field after every 64 characters keeps its text short, or the cost of a key
        // could drift with the number of passes. The clock is stopped meanwhile.
        if (++i % 64 == 0) {
            state.PauseTiming();
            edit->SetCaption("");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    TearDown();
}
BENCHMARK(BM_TypeIntoEdit);

void BM_RenderPanel(benchmark::State& state)
{
    FixedFont font;
    RecordingRenderer renderer;
    BuildPanel(&font);
    GuiRoot& root = GuiRoot::Instance();
    root.SetRenderer(&renderer);
    root.SetScreenSize(640, 480);
    size_t calls = 0;
    for (auto _ : state) {
        // Without the reset the recorded calls would pile up, and renderer_calls would no longer
        // be the count for one pass.
        renderer.Reset();
        root.Render();
        calls = renderer.calls.size();
    }
    state.counters["renderer_calls"] = static_cast<double>(calls);
    TearDown();
}
BENCHMARK(BM_RenderPanel);

} // namespace

BENCHMARK_MAIN();
