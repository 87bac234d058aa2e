#include "gui/Edit.h"
#include "GuiFixture.h"
#include "gui/Button.h"
#include "gui/Scrollbar.h"
#include "gui/Slider.h"
#include "platform/Win32Clipboard.h"

namespace {

const int kCtrl = 1;
const int kShift = 2;

class EditFixture : public GuiFixture {
protected:
    Edit* Field(uint32_t style, int width = 200, int height = 24)
    {
        Edit* e = Add(new Edit(10, 10, width, height, style, 7));
        e->SetFont(&font);
        root.SetActive(e);
        return e;
    }
    static std::vector<std::string> Lines(const Edit* e) { return e->GetLines(); }
    static void PutClipboard(const std::string& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(m), text.c_str(), text.size() + 1);
        GlobalUnlock(m);
        EXPECT_NE(SetClipboardData(CF_TEXT, m), nullptr);
        CloseClipboard();
    }
    static std::string Clipboard()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return "<busy>";
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            text = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    }
};

TEST_F(EditFixture, ChooserFieldTakesAtMostFourDigits)
{
    Edit* e = Field(0x112);
    e->SetMaxLength(4);
    e->SetCaption("1");
    EXPECT_EQ(e->GetCaret().column, 0);
    Char('7');
    EXPECT_EQ(e->GetCaption(), "71");
    rootNotes.notes.clear();
    for (char c : std::string("-a.X"))
        EXPECT_TRUE(Char(c)) << c;
    EXPECT_EQ(e->GetCaption(), "71");
    EXPECT_EQ(rootNotes.Count(EN_Changed), 0);
    Type("234");
    EXPECT_EQ(e->GetCaption(), "7231");
    EXPECT_EQ(rootNotes.Count(EN_Changed), 2);

    rootNotes.notes.clear();
    EXPECT_TRUE(KeyDown(kKeyEnter));
    EXPECT_EQ(rootNotes.Codes(), std::vector<int>{EN_Submitted});
    EXPECT_EQ(rootNotes.notes[0].sender, e);
    EXPECT_EQ(e->GetCaption(), "7231");
}

TEST_F(EditFixture, NumberFilters)
{
    struct Case {
        uint32_t style;
        std::string typed;
        std::string result;
    } cases[] = {
        {ES_Integer, "12-3", "123"},   // minus only at column 0
        {ES_Decimal, "1.5.2", "1.52"}, // one point per line
        {ES_Decimal | ES_NoMinus, "-4", "4"},
        {ES_Upper, "aBc", "ABC"},
        {ES_Lower, "aBc", "abc"},
        {ES_Upper | ES_Lower, "aBc", "ABC"},
        {0,
         "a\x01"
         "b",
         "ab"},
    };
    for (const Case& c : cases) {
        Edit* e = Field(c.style);
        Type(c.typed);
        EXPECT_EQ(e->GetCaption(), c.result) << c.typed;
        root.DeleteChild(e);
    }
    // A minus is taken at column 0 however often it is typed there.
    Edit* e = Field(ES_Integer);
    Type("5");
    KeyDown(kKeyHome);
    Char('-');
    KeyDown(kKeyHome);
    Char('-');
    EXPECT_EQ(e->GetCaption(), "--5");
}

TEST_F(EditFixture, ShiftArrowSelectsAndPlainArrowClears)
{
    Edit* e = Field(0);
    e->SetCaption("hello");
    EXPECT_EQ(e->GetCaret().column, 0);
    KeyDown(kKeyRight, kShift);
    EXPECT_TRUE(e->HasSelection());
    EXPECT_EQ(e->GetSelectedText(), "h");
    KeyDown(kKeyRight, kShift);
    EXPECT_EQ(e->GetSelectedText(), "he");
    KeyDown(kKeyRight); // only clears the selection
    EXPECT_FALSE(e->HasSelection());
    EXPECT_EQ(e->GetCaret().column, 2);
    KeyDown(kKeyRight);
    EXPECT_EQ(e->GetCaret().column, 3);
    KeyDown(kKeyEnd, kShift);
    EXPECT_EQ(e->GetSelectedText(), "lo");
    Char('X'); // typing replaces the selection
    EXPECT_EQ(e->GetCaption(), "helX");

    // Back onto the anchor with Shift, then a plain move: no selection appears.
    KeyDown(kKeyLeft, kShift);
    EXPECT_EQ(e->GetSelectedText(), "X");
    KeyDown(kKeyRight, kShift);
    EXPECT_FALSE(e->HasSelection());
    KeyDown(kKeyLeft);
    EXPECT_FALSE(e->HasSelection());
}

// The arrow keys arrive as key downs and as characters carrying their scan
// codes. Their characters are never text: Left and Right only move the
// caret, the field keeps the focus, and a name typed with them stays as
// typed. The same byte typed as a character (0xCB is E with diaeresis in
// Windows-1252, and Left's scan code) is text; DEL is not, typed or pasted.
TEST_F(EditFixture, ArrowKeysMoveTheCaretAndAreNeverText)
{
    Edit* e = Field(ES_SubmitOnEnter);
    Add(new Button(10, 60, 200, 20, 8, 0)); // a neighbour below, for the root's arrow navigation
    Type("Bob");
    EXPECT_TRUE(Arrow(kKeyLeft));
    EXPECT_EQ(e->GetCaret().column, 2);
    EXPECT_TRUE(Arrow(kKeyRight));
    EXPECT_EQ(e->GetCaret().column, 3);
    for (int i = 0; i < 10; ++i)
        Arrow(kKeyLeft); // held at column 0
    EXPECT_EQ(e->GetCaret().column, 0);
    EXPECT_EQ(root.GetActive(), e);
    EXPECT_EQ(e->GetCaption(), "Bob");

    Char(0xCB);
    Char(0x7F);
    EXPECT_EQ(e->GetCaption(), "\xCB"
                               "Bob");
    PutClipboard("a\x7F"
                 "b");
    KeyDown(kKeyV, kCtrl);
    EXPECT_EQ(e->GetCaption(), "\xCB"
                               "abBob");

    // Up and Down have no line to move to in one line: the root moves on.
    Arrow(kKeyDown);
    EXPECT_NE(root.GetActive(), e);
    EXPECT_EQ(e->GetCaption(), "\xCB"
                               "abBob");

    // In several lines they move the caret and are not inserted either.
    Edit* lines = Field(ES_MultiLine, 200, 120);
    Type("ab");
    KeyDown(kKeyEnter);
    Type("c");
    EXPECT_TRUE(Arrow(kKeyUp));
    EXPECT_EQ(lines->GetCaret().line, 0);
    EXPECT_TRUE(Arrow(kKeyDown));
    EXPECT_EQ(lines->GetCaret().line, 1);
    EXPECT_EQ(root.GetActive(), lines);
    EXPECT_EQ(lines->GetCaption(), "ab\r\nc");
}

TEST_F(EditFixture, BackspaceAndDeleteAtLineEnds)
{
    Edit* e = Field(ES_MultiLine, 200, 120);
    e->SetCaption(std::string("ab\ncd"));
    ASSERT_EQ(Lines(e), (std::vector<std::string>{"ab", "cd"}));
    e->SetSelection({0, 1}, {0, 1}); // caret at column 0 of the second line
    rootNotes.notes.clear();
    KeyDown(kKeyBackspace);
    EXPECT_EQ(Lines(e), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(rootNotes.Count(EN_Changed), 0);

    KeyDown(kKeyUp);     // up to the first line
    KeyDown(kKeyEnd);    // its end
    KeyDown(kKeyDelete); // joins the next line
    EXPECT_EQ(Lines(e), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(rootNotes.Count(EN_Changed), 1);
    KeyDown(kKeyEnd);
    KeyDown(kKeyDelete); // end of the text: nothing
    EXPECT_EQ(rootNotes.Count(EN_Changed), 1);
    KeyDown(kKeyBackspace);
    EXPECT_EQ(e->GetCaption(), "abc");
    EXPECT_EQ(rootNotes.Count(EN_Changed), 2);
}

TEST_F(EditFixture, ClipboardKeysKeepLineBreaks)
{
    Edit* e = Field(0);
    PutClipboard("one\r\ntwo");
    rootNotes.notes.clear();
    KeyDown(kKeyV, kCtrl);
    EXPECT_EQ(Lines(e), (std::vector<std::string>{"one", "two"})); // a single-line field too
    EXPECT_EQ(e->GetCaption(), "one\r\ntwo");
    EXPECT_EQ(rootNotes.Count(EN_Changed), 1);

    e->SetSelection({-1, -1}, {-1, -1});
    KeyDown(kKeyC, kCtrl);
    EXPECT_EQ(Clipboard(), "one\ntwo");
    EXPECT_EQ(e->GetCaption(), "one\r\ntwo");

    rootNotes.notes.clear();
    e->SetSelection({1, 0}, {2, 1}); // "ne\ntw"
    KeyDown(kKeyX, kCtrl);
    EXPECT_EQ(Clipboard(), "ne\ntw");
    EXPECT_EQ(rootNotes.Count(EN_Changed), 0); // a cut does not notify
    EXPECT_FALSE(e->HasSelection());

    // C without Ctrl is an ordinary character key.
    KeyDown(kKeyC);
    EXPECT_EQ(Clipboard(), "ne\ntw");
}

TEST_F(EditFixture, NumberFieldsTakeOnlyPastesThatCouldHaveBeenTyped)
{
    struct Case {
        uint32_t style;
        const char* before;
        int caret;
        const char* pasted;
        const char* result; // the field unchanged when refused
    } cases[] = {
        {ES_Decimal, "1.5", 3, "2", "1.52"},
        {ES_Decimal, "1.5", 3, ".2", "1.5"},   // a second point
        {ES_Decimal, "15", 0, "-0.", "-0.15"}, // minus at column 0, one point
        {ES_Integer, "15", 1, "-", "15"},      // minus after column 0
        {ES_Integer | ES_NoMinus, "", 0, "-3", ""},
        {ES_Integer, "7", 1, "12\r\n", "7"}, // a line break is no digit
        {0, "ab", 2, "-.x", "ab-.x"},        // a text field takes anything
    };
    for (const Case& c : cases) {
        Edit* e = Field(c.style);
        e->SetCaption(std::string(c.before));
        KeyDown(kKeyHome);
        for (int i = 0; i < c.caret; ++i)
            KeyDown(kKeyRight);
        PutClipboard(c.pasted);
        EXPECT_TRUE(KeyDown(kKeyV, kCtrl));
        EXPECT_EQ(e->GetCaption(), c.result) << c.pasted;
        root.DeleteChild(e);
    }
    // The length limit counts what stays around the selection the paste replaces.
    Edit* e = Field(ES_Integer);
    e->SetMaxLength(4);
    e->SetCaption(std::string("1234"));
    e->SetSelection({1, 0}, {3, 0});
    PutClipboard("567");
    KeyDown(kKeyV, kCtrl);
    EXPECT_EQ(e->GetCaption(), "1234");
    PutClipboard("56");
    KeyDown(kKeyV, kCtrl);
    EXPECT_EQ(e->GetCaption(), "1564");
}

TEST_F(EditFixture, MultiLineEnterUpDownAndScrollbars)
{
    Edit* e = Field(ES_MultiLine, 200, 84); // client 196 x 80: 60 pixels of text, 3 lines
    Scrollbar* v = e->GetVerticalBar();
    Scrollbar* h = e->GetHorizontalBar();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(e->GetChildren().front(), h);
    EXPECT_EQ(v->GetPosition().x, 196 - 20);
    EXPECT_EQ(v->GetSize().y, 80 - 20);
    EXPECT_EQ(h->GetPosition().y, 80 - 20);
    EXPECT_EQ(h->GetSize().x, 196 - 20);
    EXPECT_EQ(e->GetTextAlignment(), 17);

    Type("ab");
    KeyDown(kKeyLeft);
    KeyDown(kKeyEnter); // splits the line at the caret
    EXPECT_EQ(Lines(e), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e->GetCaret().line, 1);
    EXPECT_EQ(e->GetCaret().column, 0);
    for (int i = 0; i < 4; ++i) {
        KeyDown(kKeyEnd);
        KeyDown(kKeyEnter);
        Type("x");
    }
    EXPECT_EQ(e->GetLines().size(), 6u);
    EXPECT_EQ(e->GetVisibleLines(), 3);
    EXPECT_EQ(e->GetFirstVisibleLine(), 3); // kept in view
    EXPECT_EQ(v->GetMaximum(), 3);

    KeyDown(kKeyHome, kCtrl);
    EXPECT_EQ(e->GetCaret().line, 0);
    EXPECT_EQ(e->GetFirstVisibleLine(), 0);
    KeyDown(kKeyDown);
    KeyDown(kKeyDown);
    EXPECT_EQ(e->GetCaret().line, 2);

    // The vertical bar scrolls the text.
    v->SetScrollPos(2);
    EXPECT_EQ(e->GetFirstVisibleLine(), 2);
    // Word wrap gives the horizontal bar no height.
    e->SetStyle(ES_WordWrap, ES_WordWrap);
    EXPECT_EQ(h->GetSize().y, 0);
}

TEST_F(EditFixture, KeepCaretVisibleScrollsInStepsOfThree)
{
    Edit* e = Field(ES_KeepCaretVisible, 100); // room for 84 pixels: under 11 characters
    Type("abcdefghijklmnopqrst");
    const int fvc = e->GetFirstVisibleColumn();
    EXPECT_GT(fvc, 0);
    EXPECT_EQ(fvc % 3, 0);
    EXPECT_LT(8 * (20 - fvc), 84);
    // Left until the caret passes the first visible column: back by 3.
    while (e->GetCaret().column >= fvc)
        KeyDown(kKeyLeft);
    EXPECT_EQ(e->GetFirstVisibleColumn(), fvc - 3);
    while (e->GetCaret().column > 0)
        KeyDown(kKeyLeft);
    EXPECT_EQ(e->GetFirstVisibleColumn(), 0);
    EXPECT_EQ(e->GetCaretX(), 0);
}

TEST_F(EditFixture, PointerPlacesCaretAndSelects)
{
    Edit* e = Field(0, 200, 24); // client 196 x 20 at (12, 12) on the screen
    e->SetCaption("abcdefgh");
    Move(12 + 8 * 3 + 2, 20, 0);
    Move(12 + 8 * 3 + 2, 20, 1); // press just inside 'd': caret before it
    EXPECT_EQ(e->GetCaret().column, 3);
    EXPECT_FALSE(e->HasSelection());
    Move(12 + 8 * 5 + 6, 20, 1); // past the middle of 'f'
    EXPECT_EQ(e->GetCaret().column, 6);
    EXPECT_EQ(e->GetSelectedText(), "def");
    Move(300, 20, 0); // released outside, still captured until now
    EXPECT_EQ(e->GetSelectedText(), "def");
    EXPECT_EQ(root.GetCapture(), nullptr);
}

TEST_F(EditFixture, InvisibleOrReadOnlyField)
{
    Edit* e = Field(0);
    e->SetCaption("abc");
    e->SetFlags(CF_Hidden, CF_Hidden);
    for (int type : std::vector<int>{GE_KeyDown, GE_KeyChar, GE_MouseMove, GE_Resize, 999}) {
        GuiEvent ev;
        ev.type = type;
        ev.key = 'x';
        EXPECT_TRUE(e->HandleEvent(ev)) << type;
    }
    EXPECT_EQ(e->GetCaption(), "abc");
    e->SetFlags(0, CF_Hidden);
    e->SetStyle(ES_ReadOnly, ES_ReadOnly);
    Char('z');
    KeyDown(kKeyBackspace);
    EXPECT_EQ(e->GetCaption(), "abc");
}

TEST_F(EditFixture, SetSelectionChecksPositions)
{
    Edit* e = Field(0);
    e->SetCaption("abc");
    e->SetSelection({3, 0}, {0, 0}); // the very end of a line is refused
    EXPECT_FALSE(e->HasSelection());
    e->SetSelection({2, 0}, {0, 0});
    EXPECT_EQ(e->GetSelectedText(), "ab");
    e->SetSelection({0, 5}, {0, 0});
    EXPECT_EQ(e->GetSelectedText(), "ab");
    e->SetSelection({-1, -1}, {-1, -1});
    EXPECT_EQ(e->GetSelectedText(), "abc");
}

TEST_F(EditFixture, PaintShowsCaretSelectionAndText)
{
    Edit* e = Field(0, 200, 24);
    e->SetCaption("hello");
    e->SetSelection({1, 0}, {3, 0});
    renderer.Reset();
    e->Paint(&renderer, 100, 50);
    auto texts = renderer.Of(RecordingRenderer::Op::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "h");
    EXPECT_EQ(texts[1].text, "el");
    EXPECT_EQ(texts[1].x, 108);
    EXPECT_EQ(texts[1].colour, e->GetColour(WC_HighlightText));
    EXPECT_EQ(texts[2].text, "lo");
    EXPECT_EQ(texts[2].x, 124);
    EXPECT_EQ(texts[0].y, 52); // (20 - 16) / 2
    auto rects = renderer.Of(RecordingRenderer::Op::FillRect);
    ASSERT_EQ(rects.size(), 3u); // background, caret, selection
    EXPECT_EQ(rects[0].colour, root.GetSysColour(5));
    EXPECT_EQ(rects[1].x, 100 + 24); // caret after "hel"
    EXPECT_EQ(rects[1].w, 2);
    EXPECT_EQ(rects[2].x, 108);
    EXPECT_EQ(rects[2].w, 16);
    EXPECT_EQ(rects[2].colour, root.GetSysColour(13));

    e->Tick(0.75f); // caret hidden in the second half of the blink
    renderer.Reset();
    e->Paint(&renderer, 100, 50);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::FillRect).size(), 2u);
}

} // namespace

namespace {

// Listeners that tear the tree down from inside the notification they hear.
class TearDownOn : public IListener<GuiNotification> {
public:
    explicit TearDownOn(int code) : code(code) {}
    bool OnEvent(const GuiNotification* n) override
    {
        if (n->code == code) {
            ++heard;
            GuiRoot::Instance().DeleteChildren(false);
        }
        return false;
    }
    int code;
    int heard = 0;
};

TEST_F(EditFixture, FieldAndButtonDeletedInsideTheirOwnNotifications)
{
    Edit* e = Field(ES_Integer | ES_SubmitOnEnter);
    Button* b = Add(new Button(300, 10, 60, 20, 8, 0));
    TearDownOn onSubmit(EN_Submitted);
    e->AddListener(&onSubmit);
    Type("12");
    KeyDown(kKeyEnter); // Enter: the listener deletes everything, the field included
    EXPECT_EQ(onSubmit.heard, 1);
    EXPECT_TRUE(e->IsDead());
    EXPECT_TRUE(b->IsDead());
    EXPECT_EQ(root.GetActive(), nullptr);
    KeyDown(kKeyEnter); // nothing holds the focus any more
    EXPECT_EQ(onSubmit.heard, 1);
    root.Render(); // destroys them
    EXPECT_TRUE(root.GetChildren().empty());

    Button* again = Add(new Button(300, 10, 60, 20, 8, 0));
    TearDownOn onClick(BN_Clicked);
    again->AddListener(&onClick);
    Move(310, 15, 0);
    Move(310, 15, 1);
    Move(310, 15, 0); // click: deleted while releasing the capture
    EXPECT_EQ(onClick.heard, 1);
    EXPECT_EQ(root.GetCapture(), nullptr);
    root.Update(0.1f);
    root.Render();
    EXPECT_TRUE(root.GetChildren().empty());
    Move(310, 15, 1);
    Move(310, 15, 0);
}

} // namespace

namespace {

TEST_F(EditFixture, WordWrapMovesTheLastWordToANewLine)
{
    // Client 196 wide, minus the 20-pixel bar and one "W": a line wraps once
    // it is 168 pixels (21 characters) wide.
    Edit* e = Field(ES_MultiLine | ES_WordWrap, 200, 124);
    e->SetCaption(std::string("aaaa bbbb cccc dddd eeee ffff"));
    ASSERT_EQ(e->GetLines().size(), 2u);
    EXPECT_EQ(e->GetLines()[0], "aaaa bbbb cccc dddd");
    EXPECT_EQ(e->GetLines()[1], "eeee ffff");
    // A word with no space to break at is cut where it overflows.
    e->SetCaption(std::string(30, 'x'));
    ASSERT_EQ(e->GetLines().size(), 2u);
    EXPECT_EQ(e->GetLines()[0].size(), 21u);
    EXPECT_EQ(e->GetLines()[1].size(), 9u);
    EXPECT_EQ(e->GetCaret().line, 1);
}

} // namespace
