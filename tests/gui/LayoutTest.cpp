/*
 * Checks how components are saved to and loaded from a Description, and how they place and break
 * text. A Description is an ordered list of key and value strings; SaveProperties fills it, and
 * LoadProperties reads it back with ParsePropertyNumber's rules for numbers. The text tests use
 * the fixture's font of 8 x 16 pixels per character, so every expected position and line break can
 * be worked out by hand.
 */
#include "GuiFixture.h"
#include "gui/Button.h"
#include "gui/Description.h"
#include "platform/Win32Types.h"

namespace {

using Layout = GuiFixture;

// Returns the keys in stored order, because the tests check the order as well as the contents.
std::vector<std::string> Keys(const Description& d)
{
    std::vector<std::string> k;
    for (const auto& p : d.Pairs())
        k.push_back(p.first);
    return k;
}

TEST(Description, GetAndSetKeepTheFirstPair)
{
    Description d;
    EXPECT_EQ(d.Get("X"), "");
    d.Set("X", "1");
    d.Set("Y", "2");
    // Setting an existing key replaces its value in place, so X stays ahead of Y. Keys are
    // case-sensitive, and a missing one reads as an empty string.
    d.Set("X", "3");
    EXPECT_EQ(d.Get("X"), "3");
    EXPECT_EQ(d.Get("x"), "");
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"X", "Y"}));
}

TEST(Description, NumbersAreReadLikeDecimalText)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit: "\t-0x10" stops at the 'x' and gives 0. Values too large for an int are held at its
    // maximum. The smallest int is written as a subtraction because 2147483648 does not fit in an
    // int literal.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12abc", 12},
                 {"-7", -7},
                 {"abc", 0},
                 {"", 0},
                 {"  +5", 5},
                 {"\t-0x10", 0},
                 {"99999999999", 2147483647},
                 {"-2147483648", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParsePropertyNumber(c.text), c.value) << c.text;
}

TEST_F(Layout, SavingWritesTwelveKeysInOrder)
{
    Button b(5, 6, 70, 20, 9, 0);
    b.SetCaption("OK");
    Description d;
    b.SaveProperties(&d);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"ID", "HottipID", "Class", "X", "Y", "Width", "Height", "Caption",
                                                 "Edge", "Style", "Flags", "TextAlignment"}));
    EXPECT_EQ(d.Get("Class"), "Component");
    EXPECT_EQ(d.Get("ID"), "9");
    EXPECT_EQ(d.Get("Width"), "70");
    EXPECT_EQ(d.Get("Caption"), "OK");
    EXPECT_EQ(d.Get("Edge"), "4");
    EXPECT_EQ(d.Get("Flags"), std::to_string(CF_TabStop));

    // Keys already present keep their place, and an existing Class also keeps its value, while the
    // old caption is overwritten. Without a Class the save writes "Component", even for a button.
    Description edit;
    edit.Set("Class", "Edit");
    edit.Set("Caption", "old");
    b.SaveProperties(&edit);
    EXPECT_EQ(edit.Get("Class"), "Edit");
    EXPECT_EQ(Keys(edit)[0], "Class");
    EXPECT_EQ(Keys(edit)[1], "Caption");
    EXPECT_EQ(edit.Get("Caption"), "OK");
}

TEST_F(Layout, LoadingSetsEveryFieldAndAbsentKeysToZero)
{
    ProbeWidget w(1, 2, 30, 40, 5);
    w.SetCaption("x");
    Description full;
    full.Set("X", "11");
    full.Set("Y", "12");
    full.Set("Width", "100");
    full.Set("Height", "30");
    full.Set("Caption", "Hello");
    full.Set("ID", "77");
    full.Set("HottipID", "3");
    full.Set("Edge", "4");
    // The style is unsigned but stored as signed decimal text, so its top bit appears as a
    // negative number and must survive the round trip below.
    full.Set("Style", "-2147483648");
    full.Set("Flags", "384");
    full.Set("TextAlignment", "5");
    w.LoadProperties(&full);
    EXPECT_EQ(w.GetPosition().x, 11);
    EXPECT_EQ(w.GetSize().x, 100);
    EXPECT_EQ(w.GetCaption(), "Hello");
    EXPECT_EQ(w.GetID(), 77);
    EXPECT_EQ(w.GetHottipID(), 3);
    EXPECT_EQ(w.GetStyle(), 0x80000000u);
    EXPECT_EQ(w.GetFlags(), 384u);
    EXPECT_EQ(w.GetTextAlignment(), 5);
    RECT r;
    w.GetClientRect(r);
    // The loaded edge takes 2 pixels on each side: 100 - 4 = 96.
    EXPECT_EQ(r.right, 96); // the edge took effect with the loaded size

    Description saved;
    w.SaveProperties(&saved);
    ProbeWidget copy(0, 0, 0, 0, 0);
    copy.LoadProperties(&saved);
    EXPECT_EQ(copy.GetStyle(), 0x80000000u);
    EXPECT_EQ(copy.GetEdge(), 4u);

    // Loading is not a merge: keys that are absent reset their fields to zero or to an empty
    // caption instead of leaving the old values.
    Description empty;
    w.LoadProperties(&empty);
    EXPECT_EQ(w.GetPosition().x, 0);
    EXPECT_EQ(w.GetSize().y, 0);
    EXPECT_EQ(w.GetCaption(), "");
    EXPECT_EQ(w.GetID(), 0);
    EXPECT_EQ(w.GetEdge(), 0u);
    EXPECT_EQ(w.GetFlags(), 0u);
    EXPECT_EQ(w.GetTextAlignment(), 0);
    // A null description is accepted.
    w.LoadProperties(nullptr);
}

TEST_F(Layout, AlignTextPlacesByTheAlignmentBits)
{
    ProbeWidget w(0, 0, 200, 100, 0);
    const RECT area = {10, 20, 110, 70};
    EXPECT_EQ(w.AlignText("abc", 15, &area).x, 10); // no font: the area's corner
    w.SetFont(&font);                               // 8 x 16
    struct Case {
        uint32_t bits;
        int x, y;         // with the area
        int bareX, bareY; // with the client rectangle 200 x 100
    } cases[] = {
        {15, 48, 37, 88, 42}, {5, 10, 20, 0, 0}, {0, 10, 20, 0, 0}, {10, 86, 54, 176, 84}, {3 | 4, 48, 20, 88, 0},
    };
    // "abc" measures 24 x 16. In the 100 x 50 area, bits 15 centre it at 10 + (100 - 24) / 2 = 48
    // and 20 + (50 - 16) / 2 = 37, and bits 10 put it at the far corner, 110 - 24 = 86 and 70 - 16
    // = 54. A null area falls back to the client rectangle.
    for (const Case& c : cases) {
        const POINT p = w.AlignText("abc", c.bits, &area);
        EXPECT_EQ(p.x, c.x) << c.bits;
        EXPECT_EQ(p.y, c.y) << c.bits;
        const POINT q = w.AlignText("abc", c.bits, nullptr);
        EXPECT_EQ(q.x, c.bareX) << c.bits;
        EXPECT_EQ(q.y, c.bareY) << c.bits;
    }
    // Larger than the area: negative offsets, nothing clamped.
    const RECT small = {0, 0, 10, 10};
    // Six characters need 48 pixels, so centring in 10 gives (10 - 48) / 2 = -19.
    EXPECT_EQ(w.AlignText("abcdef", 15, &small).x, -19);
}

TEST_F(Layout, WrapAndSplitCutLines)
{
    ProbeWidget w(0, 0, 200, 100, 0);
    std::vector<std::string> lines;
    RECT area = {0, 0, 40, 0};
    w.WrapLines("a b", area, lines, false);
    EXPECT_TRUE(lines.empty()); // no font
    w.SplitLines("a b", area, lines, false);
    EXPECT_TRUE(lines.empty());

    w.SetFont(&font);
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> wrapped;
        std::vector<std::string> split;
    } cases[] = {
        {"one\\ntwo", 200, {"one", "two"}, {"one", "two"}},
        {"one\ntwo", 200, {"one", "two"}, {"one", "two"}},
        {"abcdefghij", 40, {"abcde", "ghij"}, {"abcdefghij"}}, // 'f' is lost at the cut
        {"hello world foo", 64, {"hello", "world", "foo"}, {"hello world foo"}},
        {"a\xE4"
         "b",
         200,
         {"a\xE4"
          "b"},
         {"ab"}},
        {"x\ry\n", 200, {"xy"}, {"xy"}},
        {"", 200, {""}, {""}},
    };
    // Wrapping at 40 pixels fits five characters, and at 64 "hello world" needs 88, so it breaks
    // at the space. A backslash followed by 'n' counts as a line break just like a real newline,
    // carriage returns vanish, and a trailing newline adds no empty line. The byte 0xE4 survives
    // wrapping but is dropped by splitting.
    for (const Case& c : cases) {
        RECT a = {0, 0, c.width, 50};
        // The same vector serves every case, so each call has to replace its old contents instead
        // of appending.
        w.WrapLines(c.text, a, lines, false);
        EXPECT_EQ(lines, c.wrapped) << c.text;
        w.SplitLines(c.text, a, lines, false);
        EXPECT_EQ(lines, c.split) << c.text;
    }
    RECT m = {0, 0, 64, 0};
    w.WrapLines("hello world foo", m, lines, true);
    // With the last argument true the rectangle is resized to the text: the widest line has 5 x 8
    // = 40 pixels and three lines take 3 x 16 = 48.
    EXPECT_EQ(m.right, 40);
    EXPECT_EQ(m.bottom, 48);
    RECT box = {5, 5, 5, 5};
    w.SplitLines("ab\\nabcd", box, lines, true);
    // The measured rectangle starts again at 0 instead of keeping the old left edge of 5.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 32);
    EXPECT_EQ(box.bottom, 32);
}

} // namespace
