/*
 * Checks the services the GUI root provides for the whole tree: moving the focus with Tab and the
 * arrow keys, clipping, rendering, the per-frame update, system colours, screen size changes,
 * closing by ID and the input lock. The tests build small trees of ProbeWidgets, send input
 * through the GuiFixture helpers, and then look at the active component, the events and paints the
 * probes recorded, or the calls the recording renderer kept. The expected clip and paint values
 * depend on a surface of 640 x 480.
 */
#include <cmath>

#include "GuiFixture.h"
#include "platform/Win32SysColor.h"

namespace {

using Root = GuiFixture;

// Makes a widget a stop for Tab and the arrow keys. Returning the same pointer lets the call wrap
// Add inside a declaration, and the mask leaves the widget's other flags alone.
ProbeWidget* Stop(ProbeWidget* w)
{
    w->SetFlags(CF_TabStop, CF_TabStop);
    return w;
}

TEST_F(Root, TabWalksStopsForwardsAndBackwards)
{
    FakeInput input;
    // The root finds its input through the service registry, so registering the fake is enough for
    // GetInput to return it and for the root to read the Tab direction from it.
    GetEnvironment()->SetService("Input", input.ServicePart());
    ASSERT_EQ(root.GetInput(), &input);

    ProbeWidget* s1 = Stop(Add(new ProbeWidget(0, 0, 10, 10, 1)));
    ProbeWidget* label = Add(new ProbeWidget(20, 0, 10, 10, 2)); // not a stop, no children
    ProbeWidget* s2 = Stop(Add(new ProbeWidget(40, 0, 10, 10, 3)));
    ProbeWidget* off = Stop(Add(new ProbeWidget(60, 0, 10, 10, 4)));
    off->Enable(false);
    ProbeWidget* s3 = Stop(Add(new ProbeWidget(80, 0, 10, 10, 5)));
    (void)label;

    root.SetActive(s1);
    // The walk skips the label, which is no stop, and the disabled widget, then wraps from the
    // last stop to the first.
    const std::vector<Component*> forward = {s2, s3, s1};
    for (Component* expected : forward) {
        EXPECT_TRUE(KeyDown(kKeyTab));
        EXPECT_EQ(root.GetActive(), expected);
    }
    input.tabReversed = true;
    // The forward round ended on s1, so the first backward step has to wrap to s3.
    const std::vector<Component*> backward = {s3, s2, s1};
    for (Component* expected : backward) {
        KeyDown(kKeyTab);
        EXPECT_EQ(root.GetActive(), expected);
    }
    // The input records themselves reach the root through the input service.
    InputEvent tab{kInputKeyDown, 15, 0, 0};
    // The direction is still reversed and the focus is back on s1, so this one record must move it
    // to s3.
    input.Dispatch(&tab);
    EXPECT_EQ(root.GetActive(), s3);

    // The fake is a local object. The root has to forget the pointer and take its listener off
    // here, or both would refer to a destroyed object after the test.
    GetEnvironment()->RemoveService("Input");
    EXPECT_EQ(root.GetInput(), nullptr);
    EXPECT_EQ(input.ListenerCount(), 0u);
}

TEST_F(Root, TabStaysInsideTheContainerOfTheFocus)
{
    ProbeWidget* outside = Stop(Add(new ProbeWidget(0, 0, 10, 10, 1)));
    // The box is not a stop itself; it only bounds the walk, so Tab goes from in2 back to in1 and
    // never reaches the stop outside.
    ProbeWidget* box = Add(new ProbeWidget(100, 0, 200, 200, 2));
    ProbeWidget* in1 = Stop(Add(new ProbeWidget(0, 0, 10, 10, 3), box));
    ProbeWidget* in2 = Stop(Add(new ProbeWidget(20, 0, 10, 10, 4), box));
    (void)outside;
    root.SetActive(in1);
    KeyDown(kKeyTab);
    EXPECT_EQ(root.GetActive(), in2);
    KeyDown(kKeyTab);
    EXPECT_EQ(root.GetActive(), in1);

    // A single stop keeps the focus, and the key then goes to it.
    box->RemoveChild(in2);
    // RemoveChild hands the widget back without destroying it, so the test has to delete it.
    delete in2;
    in1->received.clear();
    KeyDown(kKeyTab);
    EXPECT_EQ(root.GetActive(), in1);
    ASSERT_NE(in1->Last(GE_KeyDown), nullptr);
}

// An arrow key picks the nearest stop within 45 degrees of its direction and below a distance
// limit. The two outermost stops bracket that limit: a squared distance of 84100 is still
// accepted, 100489 is not. For the up key, the stop at (50, -100) is 26.6 degrees off the axis
// with a squared distance of 12500, which beats 36100 for the one straight above.
TEST_F(Root, ArrowKeysMoveWithinTheConeAndDistance)
{
    // Centres relative to the focused one at (300, 200); screen y grows downwards.
    ProbeWidget* current = Stop(Add(new ProbeWidget(290, 190, 20, 20, 1)));
    ProbeWidget* right = Stop(Add(new ProbeWidget(390, 230, 20, 20, 2))); // (100, 40): 21.8 degrees below
    ProbeWidget* steep = Stop(Add(new ProbeWidget(340, 90, 20, 20, 3)));  // (50, -100): 63.4 degrees
    Stop(Add(new ProbeWidget(290, 0, 20, 20, 4)));                        // (0, -190): straight up, farther
    ProbeWidget* farLeft = Stop(Add(new ProbeWidget(0, 190, 20, 20, 5))); // (-290, 0): squared 84100
    Stop(Add(new ProbeWidget(290, 507, 20, 20, 6)));                      // (0, 317): squared 100489

    struct Case {
        int key;
        Component* expected;
    } cases[] = {
        {205, right},   // the steep one lies outside the 45-degree cone of right
        {200, steep},   // within 45 degrees of up and nearer than the one straight up
        {203, farLeft}, // under the distance limit
        {208, current}, // the only one below is too far away: the focus stays
    };
    for (const Case& k : cases) {
        root.SetActive(current);
        // The return value tells whether the focus moved. For key 208 the expected component is
        // the current one, so the call must return false.
        EXPECT_EQ(Char(k.key), k.expected != current) << k.key;
        EXPECT_EQ(root.GetActive(), k.expected) << k.key;
    }
}

TEST_F(Root, HiddenStopsNeverTakeTheFocus)
{
    ProbeWidget* left = Stop(Add(new ProbeWidget(100, 100, 20, 20, 1)));
    ProbeWidget* hidden = Stop(Add(new ProbeWidget(150, 100, 20, 20, 2)));
    ProbeWidget* box = Add(new ProbeWidget(150, 150, 100, 100, 3));
    Stop(Add(new ProbeWidget(0, 0, 20, 20, 4), box)); // inside a hidden container
    ProbeWidget* right = Stop(Add(new ProbeWidget(200, 100, 20, 20, 5)));
    hidden->Show(false);
    // Only the box is hidden; the stop inside it gets no call of its own. The search therefore has
    // to respect a hidden parent as well as a stop's own flag.
    box->Show(false);

    root.SetActive(left);
    KeyDown(kKeyTab);
    EXPECT_EQ(root.GetActive(), right);
    KeyDown(kKeyTab);
    EXPECT_EQ(root.GetActive(), left);
    EXPECT_TRUE(Char(kKeyRight)); // right: the hidden stop lies nearer
    EXPECT_EQ(root.GetActive(), right);
    Char(kKeyDown); // down: only the hidden container's stop lies there
    EXPECT_EQ(root.GetActive(), right);

    // The keys still reach the focused stop.
    right->received.clear();
    KeyDown(kKeyA);
    ASSERT_NE(right->Last(GE_KeyDown), nullptr);
    EXPECT_EQ(right->Last(GE_KeyDown)->key, 30);
}

TEST_F(Root, ClipStackAndSurfaceEdges)
{
    renderer.Reset();
    root.SetClip(10, 20, 100, 50);
    root.PushClipState();
    root.SetClip(0, 0, 5, 5);
    // Popping must restore the saved rectangle in the root and also pass it to the renderer again,
    // otherwise drawing would go on with the 5 x 5 clip. Index 2 of the recorded clip is the
    // width.
    root.PopClipState();
    RECT c = root.GetClip();
    EXPECT_EQ(c.left, 10);
    EXPECT_EQ(c.top, 20);
    EXPECT_EQ(c.right - c.left, 100);
    EXPECT_EQ(c.bottom - c.top, 50);
    EXPECT_EQ(renderer.clip[2], 100);

    struct Case {
        int x, y, w, h;
        RECT expected;
        bool empty;
    } cases[] = {
        {600, 10, 100, 10, {600, 10, 640, 20}, false}, // cut at the right edge
        {-20, -5, 50, 30, {0, 0, 30, 25}, false},      // cut at the top-left
        {700, 10, 10, 10, {640, 10, 640, 20}, true},   // entirely off
        {10, 470, 10, 50, {10, 470, 20, 480}, false},  // cut at the bottom
    };
    // The rectangle is clamped edge by edge. For (-20, -5) with 50 x 30 the right edge is -20 + 50
    // = 30 and the bottom -5 + 30 = 25, while left and top become 0. For x = 700 both left and
    // right clamp to 640, which leaves no width.
    for (const Case& k : cases) {
        renderer.Reset();
        root.SetClip(k.x, k.y, k.w, k.h);
        const RECT r = root.GetClip();
        EXPECT_EQ(r.left, k.expected.left) << k.x;
        EXPECT_EQ(r.top, k.expected.top) << k.x;
        EXPECT_EQ(r.right, k.expected.right) << k.x;
        EXPECT_EQ(r.bottom, k.expected.bottom) << k.x;
        EXPECT_EQ(root.IsClipEmpty(), k.empty);
        // An empty clip is kept in the root but not handed to the renderer, so no Clip call is
        // recorded for it.
        EXPECT_EQ(renderer.Of(RecordingRenderer::Op::Clip).size(), k.empty ? 0u : 1u);
    }
    root.PopClipState(); // empty stacks: nothing happens
}

TEST_F(Root, RenderDrawsVisibleComponentsClippedAtTheSurface)
{
    // Reaches from 600 to 700 on a surface 640 wide, so its clip must be cut. The raised frame
    // takes 2 pixels, which puts the client area at (602, 102) and the child at (607, 108).
    ProbeWidget* t = Add(new ProbeWidget(600, 100, 100, 50, 1));
    t->SetEdge(WE_Raised, ~0u);
    ProbeWidget* child = Add(new ProbeWidget(5, 6, 20, 20, 2), t);
    // Not hidden by any flag, but it lies wholly past the right edge, so it must not be painted at
    // all.
    ProbeWidget* gone = Add(new ProbeWidget(700, 100, 10, 10, 3));
    ProbeWidget* hidden = Add(new ProbeWidget(0, 0, 10, 10, 4));
    hidden->Show(false);
    renderer.Reset();
    root.Render();

    ASSERT_EQ(t->paints.size(), 1u);
    EXPECT_EQ(t->paints[0].x, 602); // client top-left
    ASSERT_EQ(child->paints.size(), 1u);
    EXPECT_EQ(child->paints[0].x, 602 + 5);
    EXPECT_EQ(child->paints[0].y, 102 + 6);
    EXPECT_TRUE(gone->paints.empty());
    EXPECT_TRUE(hidden->paints.empty());
    // Every clip handed to the renderer stays on the surface.
    for (const auto& c : renderer.Of(RecordingRenderer::Op::Clip)) {
        EXPECT_GE(c.x, 0);
        EXPECT_LE(c.x + c.w, 640);
    }
    // The raised frame's first rectangle starts at the outer corner.
    auto rects = renderer.Of(RecordingRenderer::Op::FillRect);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].x, 600);
    EXPECT_EQ(rects[0].y, 100);
}

TEST_F(Root, UpdateTicksAndDrainsQueues)
{
    // Keeps the time passed to each Tick, which shows that one Update reaches a nested widget
    // once, with the same value as its parent.
    class Ticker : public ProbeWidget {
    public:
        using ProbeWidget::ProbeWidget;
        void Tick(float s) override { ticks.push_back(s); }
        std::vector<float> ticks;
    };
    Ticker* top = Add(new Ticker(0, 0, 50, 50, 1));
    Ticker* inner = Add(new Ticker(0, 0, 10, 10, 2), top);
    GuiEvent move;
    move.type = GE_Move;
    move.x = 7;
    move.y = 8;
    GuiEvent enable;
    enable.type = GE_Enable;
    enable.value = 0;
    inner->QueueEvent(enable);
    inner->QueueEvent(move); // handled: ends the drain
    inner->QueueEvent(enable);
    // The first enable event carries value 0 and disables the widget without counting as handled,
    // so the drain goes on to the move. The move ends it, and the third event stays queued, hence
    // the count of 1 below.
    root.Update(0.25f);
    EXPECT_EQ(top->ticks, std::vector<float>{0.25f});
    EXPECT_EQ(inner->ticks, std::vector<float>{0.25f});
    EXPECT_EQ(inner->GetPosition().x, 7);
    EXPECT_TRUE(inner->GetFlags() & CF_Disabled);
    EXPECT_EQ(inner->GetEventQueue()->QueuedRecordCount(), 1u);
}

TEST_F(Root, SystemColoursAndScreenSize)
{
    // Indices outside the table, above or below, give opaque black.
    EXPECT_EQ(root.GetSysColour(31), 0xFF000000u);
    EXPECT_EQ(root.GetSysColour(-1), 0xFF000000u);
    const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
    // A COLORREF stores red in the low byte, while the root returns alpha, red, green, blue from
    // the top down, so red and blue change places: 0x00CC6600 becomes 0xFF0066CC. Win32 numbers
    // COLOR_HOTLIGHT as 26, but the root has it at 25, so the two index ranges are not
    // interchangeable.
    EXPECT_EQ(root.GetSysColour(25), 0xFF000000u | (GetRValue(hot) << 16) | (GetGValue(hot) << 8) | GetBValue(hot));
    EXPECT_EQ(root.GetSysColour(30), 0xFFFFFFFFu);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The mask removes the alpha byte, so only the colour itself is compared here.
    EXPECT_EQ(root.GetSysColour(15) & 0xFFFFFF, (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face));

    ProbeWidget* t = Add(new ProbeWidget(0, 0, 10, 10, 1));
    ProbeWidget* inner = Add(new ProbeWidget(0, 0, 5, 5, 2), t);
    root.SetScreenSize(800, 600);
    RECT r;
    root.GetClientRect(r);
    EXPECT_EQ(r.right, 800);
    // The new size must reach nested widgets too, with the width in x and the height in y.
    ASSERT_NE(inner->Last(GE_ScreenSize), nullptr);
    EXPECT_EQ(inner->Last(GE_ScreenSize)->x, 800);
    EXPECT_EQ(inner->Last(GE_ScreenSize)->y, 600);
}

TEST_F(Root, CloseByIDDisablesHidesAndDeletes)
{
    ProbeWidget* t = Add(new ProbeWidget(0, 0, 10, 10, 1));
    ProbeWidget* inner = Add(new ProbeWidget(0, 0, 5, 5, 42), t);
    // The search goes below the top level, and closing the child leaves its parent alive. The
    // widgets can still be read afterwards because closing only marks them dead.
    root.CloseByID(42);
    EXPECT_TRUE(inner->IsDead());
    EXPECT_TRUE(inner->GetFlags() & CF_Hidden);
    EXPECT_TRUE(inner->GetFlags() & CF_Disabled);
    EXPECT_FALSE(t->IsDead());
    root.CloseByID(1);
    EXPECT_TRUE(t->IsDead());
    root.CloseByID(7); // nothing there
    root.CloseComponent(nullptr);
}

TEST_F(Root, InputLockSwallowsEverything)
{
    ProbeWidget* t = Stop(Add(new ProbeWidget(0, 0, 50, 50, 1)));
    root.SetActive(t);
    root.EnableInput(false);
    t->received.clear();
    // A locked root reports input as handled although nobody receives it, so callers do not pass
    // it on elsewhere. The focus is set beforehand to show that even the focused widget hears
    // nothing.
    EXPECT_TRUE(Move(10, 10, 1));
    EXPECT_TRUE(KeyDown(kKeyA));
    EXPECT_TRUE(t->received.empty());
}

} // namespace
