/*
 * Drives widgets, buttons, sliders and scrollbars through the fixture and checks the numbers that
 * come out. Painting goes into a recording renderer, whose calls are filtered by kind and compared
 * by position, size and colour, so Reset must come before each drawing that is to be counted.
 * Input enters as pointer, key and wheel events and is judged by the widget's state and by the
 * notifications gathered in NoteLog. Several tests carry on from the state that their earlier
 * steps left behind, so the order of the steps inside a test matters.
 */
#include "GuiFixture.h"
#include "gui/Button.h"
#include "gui/Scrollbar.h"
#include "gui/Slider.h"
#include "platform/Win32Types.h"

namespace {

using Frame = GuiFixture;
using Op = RecordingRenderer::Op;

TEST_F(Frame, ClientRectangleFollowsTheEdge)
{
    // GetClientRect measures from the client origin, not from the widget's corner, so the two are
    // added before they are compared. For WE_Raised the origin is 2,2 and the client is 96 x 26,
    // which ends at 98,28 in a widget of 100 x 30.
    ProbeWidget w(0, 0, 100, 30, 0);
    struct Case {
        uint32_t edge;
        RECT client;
    } cases[] = {
        {WE_Raised, {2, 2, 98, 28}}, {WE_Flat, {1, 1, 99, 29}},          {0, {0, 0, 100, 30}},
        {WE_Sunken, {2, 2, 98, 28}}, {WE_NoBackground, {0, 0, 100, 30}},
    };
    for (const Case& c : cases) {
        w.SetEdge(c.edge, ~0u);
        POINT o;
        w.GetClientOrigin(o);
        RECT r;
        w.GetClientRect(r);
        EXPECT_EQ(o.x, c.client.left) << c.edge;
        EXPECT_EQ(o.y, c.client.top) << c.edge;
        EXPECT_EQ(o.x + r.right, c.client.right) << c.edge;
        EXPECT_EQ(o.y + r.bottom, c.client.bottom) << c.edge;
        // AdjustSize with true must undo the inset: the 96 x 26 client of a raised edge has to
        // grow back to 100 x 30.
        POINT size = {r.right, r.bottom};
        w.AdjustSize(size, true);
        EXPECT_EQ(size.x, 100) << c.edge;
        EXPECT_EQ(size.y, 30) << c.edge;
    }
}

TEST_F(Frame, EdgesDrawTheirRectangles)
{
    ProbeWidget w(0, 0, 40, 20, 0);
    const RECT r = {10, 20, 50, 40}; // W 40, H 20
    auto S = [this](int i) { return root.GetSysColour(i); };
    struct Rect {
        int x, y, w, h;
    };
    // The strips stand in drawing order: outer and inner top and left first, then inner right and
    // bottom, then outer right and bottom. The order shows, because strips overlap: the inner
    // bottom one covers x 12 to 49 and the outer right one, drawn later at x 49, paints over its
    // last pixel.
    const std::vector<Rect> threeD = {{10, 20, 39, 1}, {10, 20, 1, 19}, {11, 21, 38, 1}, {11, 21, 1, 18},
                                      {48, 22, 1, 18}, {12, 38, 38, 1}, {49, 21, 1, 19}, {11, 39, 39, 1}};
    // The combined flags fix the precedence: raised wins over sunken and flat, and sunken wins
    // over flat. The colours of the sunken edge are those of the raised one with the light and
    // dark sides exchanged.
    struct Case {
        uint32_t edge;
        std::vector<Rect> rects;
        std::vector<uint32_t> colours;
    } cases[] = {
        {WE_Raised, threeD, {S(22), S(22), S(20), S(20), S(16), S(16), S(21), S(21)}},
        {WE_Raised | WE_Sunken | WE_Flat, threeD, {S(22), S(22), S(20), S(20), S(16), S(16), S(21), S(21)}},
        {WE_Sunken, threeD, {S(21), S(21), S(16), S(16), S(22), S(22), S(20), S(20)}},
        {WE_Sunken | WE_Flat, threeD, {S(21), S(21), S(16), S(16), S(22), S(22), S(20), S(20)}},
        {WE_Flat, {{10, 20, 40, 1}, {10, 21, 1, 18}, {49, 21, 1, 18}, {10, 39, 40, 1}}, {S(21), S(21), S(21), S(21)}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        renderer.Reset();
        w.DrawEdge(&renderer, c.edge, r);
        auto got = renderer.Of(Op::FillRect);
        // The counts must agree before the loop indexes both lists, hence ASSERT rather than
        // EXPECT.
        ASSERT_EQ(got.size(), c.rects.size()) << c.edge;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.rects[i].x) << c.edge << " #" << i;
            EXPECT_EQ(got[i].y, c.rects[i].y) << c.edge << " #" << i;
            EXPECT_EQ(got[i].w, c.rects[i].w) << c.edge << " #" << i;
            EXPECT_EQ(got[i].h, c.rects[i].h) << c.edge << " #" << i;
            EXPECT_EQ(got[i].colour, c.colours[i]) << c.edge << " #" << i;
        }
    }
}

TEST_F(Frame, BackgroundBlendsByAlphaAndEdge8DrawsNothing)
{
    // The background is filled inside the edge: painted at x 100 with an edge two pixels wide, the
    // fill begins at 102 and is 40 - 4 = 36 wide.
    ProbeWidget w(0, 0, 40, 20, 0);
    w.SetEdge(WE_Raised, ~0u);
    renderer.Reset();
    w.PaintFrame(&renderer, 100, 200);
    auto fills = renderer.Of(Op::FillRectEx);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x, 102);
    EXPECT_EQ(fills[0].w, 36);
    EXPECT_EQ(fills[0].colour, root.GetSysColour(15));
    auto blends = renderer.Of(Op::Blend);
    ASSERT_GE(blends.size(), 2u);
    EXPECT_EQ(blends[1].value, kBlendAlphaTest); // opaque

    // A top byte of 0x80 makes the colour half transparent, which has to change the second blend
    // mode that is set from alpha test to alpha fill.
    w.SetColour(WC_Background, 0x80FF0000u);
    renderer.Reset();
    w.PaintFrame(&renderer, 0, 0);
    EXPECT_EQ(renderer.Of(Op::Blend)[1].value, kBlendAlphaFill);
    EXPECT_EQ(renderer.Of(Op::Texture).size(), 2u); // translucent fill and the frame

    w.SetEdge(WE_NoBackground, ~0u);
    renderer.Reset();
    w.PaintFrame(&renderer, 0, 0);
    EXPECT_TRUE(renderer.Of(Op::FillRect).empty());
    EXPECT_TRUE(renderer.Of(Op::FillRectEx).empty());
}

TEST_F(Frame, CaptionsAlignAsABlockAndNeedAFont)
{
    // No font has been given to the widget yet, and a caption must then draw nothing instead of
    // reaching through a null font.
    ProbeWidget w(0, 0, 200, 100, 0);
    renderer.Reset();
    w.DrawCaption(&renderer, 0, 0, "x", 15, 0xFF000000u, nullptr);
    EXPECT_TRUE(renderer.Of(Op::Text).empty());

    for (int height : {10, 30}) {
        FixedFont f(8, height);
        w.SetFont(&f);
        renderer.Reset();
        // The caption holds a backslash followed by an n, not a newline character, and DrawCaption
        // breaks the line there. Each line is centred by itself: at 8 pixels a character "ab" is
        // 16 wide and starts at 5 + 92 = 97, "cdef" is 32 wide and starts at 5 + 84 = 89. The
        // block starts at 7 + 30 = 37 for both fonts, and the second line follows one font height
        // later, at 47 or 67.
        w.DrawCaption(&renderer, 5, 7, "ab\\ncdef", 0x1F, 0xFF112233u, nullptr);
        auto texts = renderer.Of(Op::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].y, 7 + (100 - 40) / 2) << height; // 20 pixels a line, whatever the font
        EXPECT_EQ(texts[1].y, texts[0].y + height);
        EXPECT_EQ(texts[0].x, 5 + (200 - 16) / 2);
        EXPECT_EQ(texts[1].x, 5 + (200 - 32) / 2);
        EXPECT_EQ(texts[0].colour, 0xFF112233u);
    }
    // The fonts of the loop no longer exist, so another must be set before the widget draws again.
    // This single line sits at the bottom by the height of its font, 100 - 16 = 84, and not by the
    // 20 pixels a line used for the block above.
    w.SetFont(&font);
    renderer.Reset();
    w.DrawCaption(&renderer, 0, 0, "abc", 10, 0, nullptr); // right, bottom
    ASSERT_EQ(renderer.Of(Op::Text).size(), 1u);
    EXPECT_EQ(renderer.Of(Op::Text)[0].x, 200 - 24);
    EXPECT_EQ(renderer.Of(Op::Text)[0].y, 100 - 16);
}

TEST_F(Frame, OutlineUnlessNoOutline)
{
    ProbeWidget w(0, 0, 40, 20, 0);
    renderer.Reset();
    // The right and bottom of the rectangle are exclusive, so the last column is 38 and the last
    // row 18, each moved by the offset of 10.
    w.DrawOutline(&renderer, 10, 10, {1, 1, 39, 19});
    auto rects = renderer.Of(Op::FillRect);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[2].x, 10 + 38);
    EXPECT_EQ(rects[3].y, 10 + 18);
    EXPECT_EQ(rects[0].colour, w.GetColour(WC_Outline));
    w.SetFlags(CF_NoOutline, CF_NoOutline);
    renderer.Reset();
    w.DrawOutline(&renderer, 10, 10, {1, 1, 39, 19});
    // The whole call list is looked at here, not just the fills, so with the flag set not even a
    // blend or texture change may be made.
    EXPECT_TRUE(renderer.calls.empty());
}

// ---- Button ----

class ButtonFixture : public GuiFixture {
protected:
    Button* button = nullptr;
    NoteLog notes;
    void SetUp() override
    {
        GuiFixture::SetUp();
        button = Add(new Button(100, 100, 80, 24, 5, 0));
        button->AddListener(&notes);
    }
    // Keeps the codes from 0x3000 to 0x3002, where the button's own notifications lie, in the
    // order they came. Pointer notifications such as GN_LeftDown reach the same log and would
    // otherwise break the comparisons.
    std::vector<int> ButtonCodes() const
    {
        std::vector<int> c;
        for (int code : notes.Codes())
            if (code >= 0x3000 && code <= 0x3002)
                c.push_back(code);
        return c;
    }
};

TEST_F(ButtonFixture, PointerSequences)
{
    struct Step {
        int x, y, buttons;
    };
    struct Case {
        const char* name;
        // Dragging out of a held button sends BN_Released and dragging back in sends BN_Pushed
        // again, so a click is counted just when the button is let go over it. The last case
        // presses the corner pixel 100,100, which belongs to the edge and not to the client area,
        // and must still click.
        std::vector<Step> steps;
        std::vector<int> codes;
    } cases[] = {
        {"click", {{110, 110, 0}, {110, 110, 1}, {110, 110, 0}}, {BN_Pushed, BN_Clicked}},
        {"out and release", {{110, 110, 0}, {110, 110, 1}, {300, 300, 1}, {300, 300, 0}}, {BN_Pushed, BN_Released}},
        {"out, back, release",
         {{110, 110, 0}, {110, 110, 1}, {300, 300, 1}, {120, 110, 1}, {120, 110, 0}},
         {BN_Pushed, BN_Released, BN_Pushed, BN_Clicked}},
        {"press on the border", {{100, 100, 0}, {100, 100, 1}, {101, 101, 0}}, {BN_Pushed, BN_Clicked}},
    };
    for (const Case& c : cases) {
        notes.notes.clear();
        for (const Step& s : c.steps)
            Move(s.x, s.y, s.buttons);
        EXPECT_EQ(ButtonCodes(), c.codes) << c.name;
        EXPECT_FALSE(button->IsPushed()) << c.name;
        EXPECT_EQ(root.GetCapture(), nullptr) << c.name;
        // Takes the pointer off the button, which ends at 180,124, so that the next case starts
        // from outside again.
        Move(500, 400, 0);
    }
}

TEST_F(ButtonFixture, SpaceAndEnter)
{
    // Space acts like the pointer: it pushes on key down and clicks on key up. Enter clicks at
    // once on key down and never leaves the button pushed. The root's log is not cleared between
    // the two, so it ends with both clicks.
    root.SetActive(button);
    KeyDown(kKeySpace);
    EXPECT_TRUE(button->IsPushed());
    KeyUp(kKeySpace);
    EXPECT_FALSE(button->IsPushed());
    EXPECT_EQ(ButtonCodes(), (std::vector<int>{BN_Pushed, BN_Clicked}));
    notes.notes.clear();
    KeyDown(kKeyEnter);
    EXPECT_EQ(ButtonCodes(), std::vector<int>{BN_Clicked});
    EXPECT_FALSE(button->IsPushed());
    // The root's listeners hear them as well.
    EXPECT_EQ(rootNotes.Count(BN_Clicked), 2);
}

TEST_F(ButtonFixture, DisabledButtonSendsOnlyPointerNotifications)
{
    // Disabling stops the button's own codes but not the plain pointer notifications, which
    // listeners still get once each.
    button->Enable(false);
    Move(110, 110, 0);
    Move(110, 110, 1);
    Move(110, 110, 0);
    EXPECT_TRUE(ButtonCodes().empty());
    EXPECT_EQ(notes.Count(GN_LeftDown), 1);
    EXPECT_EQ(notes.Count(GN_LeftUp), 1);
}

TEST_F(ButtonFixture, PaintFollowsThePushedState)
{
    button->SetFont(&font);
    button->SetCaption("OK");
    renderer.Reset();
    button->Paint(&renderer, 0, 0);
    EXPECT_EQ(button->GetEdge(), static_cast<uint32_t>(WE_Raised));
    auto texts = renderer.Of(Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    const int upX = texts[0].x;
    // The text is placed from the client origin: the raised edge leaves 80 - 4 = 76 pixels, and
    // "OK" takes 16 of them, so it starts at 30.
    EXPECT_EQ(upX, (76 - 16) / 2);

    // Paint itself turns the pushed style into a sunken edge and moves the caption by one pixel.
    // The count of exactly four fills also shows that Paint draws no edge strips, as those would
    // be fills too.
    button->SetStyle(BS_Pushed, BS_Pushed);
    root.SetActive(button);
    renderer.Reset();
    button->Paint(&renderer, 0, 0);
    EXPECT_EQ(button->GetEdge(), static_cast<uint32_t>(WE_Sunken));
    EXPECT_EQ(renderer.Of(Op::Text)[0].x, upX + 1);
    EXPECT_EQ(renderer.Of(Op::FillRect).size(), 4u); // the focus outline

    // With BS_NoAutoEdge painting must leave the edge alone, so it stays 0 in the pushed state as
    // well.
    Button fixed(0, 0, 10, 10, 1, BS_NoAutoEdge);
    EXPECT_EQ(fixed.GetEdge(), 0u);
    fixed.SetStyle(BS_Pushed, BS_Pushed);
    fixed.Paint(&renderer, 0, 0);
    EXPECT_EQ(fixed.GetEdge(), 0u);
}

// ---- Slider ----

class SliderFixture : public GuiFixture {
protected:
    NoteLog notes;
};

TEST_F(SliderFixture, ValueAndThumbMapOntoEachOther)
{
    Slider s(0, 0, 20, 200, 0, 1);
    s.AddListener(&notes);
    // The second number is the length of the thumb in pixels. It leaves 200 - 20 = 180 pixels of
    // travel for the values 0 to 100, so value 50 lies at 90.
    s.SetRange(100, 20);
    s.SetValue(50);
    EXPECT_EQ(s.GetThumbPos(), 90);
    s.SetThumbPos(180);
    EXPECT_EQ(s.GetValue(), 100);
    // The position is clamped to 180, where the thumb already is. The value does not change, so
    // the log below still holds two notifications.
    s.SetThumbPos(500);
    EXPECT_EQ(s.GetThumbPos(), 180);
    EXPECT_EQ(s.GetValue(), 100);
    EXPECT_EQ(notes.Codes(), (std::vector<int>{SN_ValueChanged, SN_ValueChanged}));
    EXPECT_EQ(notes.notes[1].p1, 100);
    s.SetValue(100); // unchanged: no notification
    s.SetValue(-5);
    EXPECT_EQ(s.GetValue(), 0);
    EXPECT_EQ(notes.notes.size(), 3u);

    // With an empty range the thumb fills the whole track, and any value set is clamped back to 0.
    s.SetRange(0, 0);
    RECT t;
    s.GetThumbRect(t);
    EXPECT_EQ(t.bottom, 200);
    s.SetValue(40);
    EXPECT_EQ(s.GetValue(), 0);
    s.RemoveListener(&notes);
}

TEST_F(SliderFixture, TrackClicksPageAndDraggingMovesTheThumb)
{
    Slider* s = Add(new Slider(100, 100, 20, 100, 0, 1));
    s->AddListener(&notes);
    s->SetRange(100, 20); // free travel 80, step 10
    Move(110, 150, 0);
    // A press on the track moves the thumb by one step, a tenth of the height of 100, and not to
    // the pointer.
    Move(110, 150, 1); // below the thumb at 0..20
    Move(110, 150, 0);
    EXPECT_EQ(s->GetThumbPos(), 10);

    // Drag the thumb from 15 to 55.
    Move(110, 115, 0);
    Move(110, 115, 1);
    EXPECT_EQ(root.GetCapture(), s);
    // The thumb keeps its distance from the pointer: it was gripped at 15 while at 10, so a
    // pointer at 55 puts it at 50. The value is 50 * 100 / 80 = 62.5, cut to 62.
    Move(110, 155, 1);
    EXPECT_EQ(s->GetThumbPos(), 50);
    EXPECT_EQ(s->GetValue(), 62);
    notes.notes.clear();
    rootNotes.notes.clear();
    Move(110, 155, 0);
    EXPECT_EQ(notes.Count(SN_ThumbReleased), 1);
    EXPECT_EQ(rootNotes.Count(SN_ThumbReleased), 0); // not sent upwards
    EXPECT_EQ(root.GetCapture(), nullptr);

    // One notch of the wheel adds three to the value, 62 to 65, and does nothing once the slider
    // is disabled.
    Wheel(110, 150, true);
    EXPECT_EQ(s->GetValue(), 65);
    s->Enable(false);
    Wheel(110, 150, true);
    EXPECT_EQ(s->GetValue(), 65);
}

TEST_F(SliderFixture, HiddenOrDisabledSliderRefusesInputButNotItsStateOrGeometry)
{
    Slider* s = Add(new Slider(100, 100, 20, 100, 0, 1));
    s->SetRange(100, 20);
    struct Case {
        const char* name;
        bool hide;
    } cases[] = {{"disabled", false}, {"hidden", true}};
    for (const Case& c : cases) {
        // The case before left the slider at 300,200 with a value of 3. Both are put back here, or
        // the wheel at 110,150 would miss the slider and prove nothing.
        s->SetPosition(100, 100);
        s->SetValue(0);
        if (c.hide)
            s->Show(false);
        else
            s->Enable(false);
        Wheel(110, 150, true);
        EXPECT_EQ(s->GetValue(), 0) << c.name;

        // Moving and resizing must work while input is refused, and the client area has to follow
        // at once rather than when the slider comes back.
        s->SetPosition(300, 200);
        s->SetSize(30, 120);
        EXPECT_EQ(s->GetPosition().x, 300) << c.name;
        EXPECT_EQ(s->GetSize().y, 120) << c.name;
        RECT client;
        s->GetClientRect(client);
        EXPECT_EQ(client.bottom, 120) << c.name;

        if (c.hide) {
            s->Show(true);
        } else {
            s->Enable(true);
            EXPECT_TRUE(s->IsEnabled());
        }
        // The point lies inside the new rectangle, 300,200 to 330,320, and outside the old one, so
        // the wheel is heard only if hit testing uses the new place.
        Move(310, 250, 0);
        Wheel(310, 250, true);
        EXPECT_EQ(s->GetValue(), 3) << c.name;
        s->SetSize(20, 100);
    }
}

TEST_F(SliderFixture, HorizontalStepIsATenthOfTheWidth)
{
    // A tenth of 7 is 0 in whole numbers, so the step is held at 1 at least; otherwise paging
    // would not move the thumb.
    Slider narrow(0, 0, 7, 20, SS_Horizontal, 1);
    EXPECT_EQ(narrow.GetStep(), 1);
    Slider wide(0, 0, 200, 20, SS_Horizontal, 1);
    EXPECT_EQ(wide.GetStep(), 20);
    wide.SetRange(10, 20);
    wide.SetValue(10);
    RECT t;
    wide.GetThumbRect(t);
    EXPECT_EQ(t.left, 180);
    EXPECT_EQ(t.bottom, 20);
}

// ---- Scrollbar ----

TEST_F(SliderFixture, ScrollbarLayoutAndRange)
{
    // The buttons are squares as wide as the bar is thick, and the slider takes the rest: 100 - 2
    // * 15 = 70.
    Scrollbar thin(0, 0, 15, 100, 0, 1);
    EXPECT_EQ(thin.GetFirstButton()->GetSize().y, 15);
    EXPECT_EQ(thin.GetSlider()->GetPosition().y, 15);
    EXPECT_EQ(thin.GetSlider()->GetSize().y, 70);
    Scrollbar flat(0, 0, 100, 20, SBS_Horizontal, 2);
    EXPECT_EQ(flat.GetFirstButton()->GetSize().x, 20);
    EXPECT_EQ(flat.GetSecondButton()->GetPosition().x, 80);
    EXPECT_EQ(flat.GetSlider()->GetSize().x, 60);
    // The bar takes the tab stop and its slider gives it up, so tabbing stops once at a scrollbar
    // and the keys go to the bar.
    EXPECT_FALSE(flat.GetSlider()->GetFlags() & CF_TabStop);
    EXPECT_TRUE(flat.GetFlags() & CF_TabStop);

    flat.AddListener(&notes);
    flat.SetRange(10, 50, 0);
    flat.SetScrollPos(15);
    ASSERT_EQ(notes.Count(SBN_PositionChanged), 1);
    EXPECT_EQ(notes.notes.back().code, SBN_PositionChanged);
    // The notification carries the distance from the start of the range, 15 - 10 = 5, and not the
    // position itself.
    EXPECT_EQ(notes.notes.back().p1, 5);
    flat.SetScrollPos(-100);
    EXPECT_EQ(flat.GetScrollPos(), 10);
    flat.SetScrollPos(900);
    EXPECT_EQ(flat.GetScrollPos(), 50);
    flat.SetRange(0, 0, 0);
    RECT t;
    flat.GetSlider()->GetThumbRect(t);
    EXPECT_EQ(t.right, 60);
    EXPECT_EQ(flat.GetScrollPos(), 0);

    // Resizing lays the parts out anew from the new thickness of 10: the second button moves to
    // 190 and the slider gets 180.
    flat.SetSize(200, 10);
    EXPECT_EQ(flat.GetFirstButton()->GetSize().x, 10);
    EXPECT_EQ(flat.GetSecondButton()->GetPosition().x, 190);
    EXPECT_EQ(flat.GetSlider()->GetSize().x, 180);
    flat.RemoveListener(&notes);
}

TEST_F(SliderFixture, ScrollbarStepsByArrowsKeysAndWheel)
{
    Scrollbar* bar = Add(new Scrollbar(100, 100, 20, 200, 0, 1));
    bar->AddListener(&notes);
    bar->SetRange(0, 50, 0);
    bar->SetScrollPos(5);
    notes.notes.clear();
    root.SetActive(bar);
    KeyDown(kKeyPageUp); // Page Up from 5: clamped at 0, one notification
    EXPECT_EQ(bar->GetScrollPos(), 0);
    EXPECT_EQ(notes.Count(SBN_PositionChanged), 1);

    struct Step {
        int key;
        int expected;
    } steps[] = {{kKeyPageDown, 10}, {kKeyDown, 11}, {kKeyUp, 10}, {kKeyEnd, 50}, {kKeyHome, 0}};
    for (const Step& s : steps) {
        EXPECT_TRUE(KeyDown(s.key));
        EXPECT_EQ(bar->GetScrollPos(), s.expected) << s.key;
    }
    // The lower arrow button steps by one, the wheel by three.
    Move(110, 290, 0);
    Move(110, 290, 1);
    Move(110, 290, 0);
    EXPECT_EQ(bar->GetScrollPos(), 1);
    Wheel(110, 150, true);
    EXPECT_EQ(bar->GetScrollPos(), 4);
    EXPECT_EQ(notes.notes.back().p1, 4);
}

} // namespace

namespace {

TEST_F(Frame, SkinPiecesReplaceTheDrawnFrame)
{
    ProbeWidget w(0, 0, 100, 40, 0);
    // The child is added before the pieces are set, since the test is about a skin reaching
    // children that already exist.
    ProbeWidget* inner = new ProbeWidget(0, 0, 10, 10, 1);
    w.AddChild(inner);
    w.SetEdge(WE_Raised, ~0u);
    SkinRegion piece;
    piece.region.width = 3;
    piece.region.height = 4;
    for (int i = 0; i < 16; ++i)
        w.SetSkinRegion(i, piece);
    EXPECT_TRUE(w.HasSkin());
    EXPECT_TRUE(inner->HasSkin()); // spread to the children
    POINT o;
    w.GetClientOrigin(o);
    RECT c;
    w.GetClientRect(c);
    EXPECT_EQ(o.x, 3);
    EXPECT_EQ(o.y, 4);
    EXPECT_EQ(c.right, 100 - 6);
    EXPECT_EQ(c.bottom, 40 - 8);

    renderer.Reset();
    // A skinned edge is made of eight sprites instead of strips: four corners and four sides,
    // whose sizes come from the pieces. The last one is the lower right corner, at 100 - 3 and 40
    // - 4.
    w.DrawEdge(&renderer, WE_Raised, {0, 0, 100, 40});
    auto sprites = renderer.Of(Op::Sprite);
    ASSERT_EQ(sprites.size(), 8u);
    EXPECT_TRUE(renderer.Of(Op::FillRect).empty());
    EXPECT_EQ(sprites[1].x, 3);  // top edge after the corner
    EXPECT_EQ(sprites[1].w, 94); // between both corners
    EXPECT_EQ(sprites[3].h, 32); // left edge: height minus two edge heights
    EXPECT_EQ(sprites[7].x, 97);
    EXPECT_EQ(sprites[7].y, 36);
    EXPECT_EQ(sprites[0].colour, w.GetColour(WC_SkinTint));
}

} // namespace
