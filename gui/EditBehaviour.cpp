/*
 * Edits text held as a vector of lines, with a caret and an optional anchor whose distance from
 * the caret is the selection. HandleEvent sends key presses to HandleKey, characters to HandleChar
 * and drags to PlaceCaret, and these change the lines directly or through InsertText and
 * ReplaceSelection. The caret's pixel position is derived from its column, the font and the
 * horizontal scroll, so UpdateCaret has to follow a change to any of them. UpdateScrollbars
 * likewise follows a change in the number of lines, and the bars report back through OnEvent.
 */
#include "gui/EditBehaviour.h"

#include <algorithm>
#include <cstring>

#include "framework/plugins/IFont.h"
#include "framework/plugins/KeyCodes.h"
#include "gui/GuiRoot.h"
#include "gui/Scrollbar.h"
#include "platform/Win32Clipboard.h"

namespace {

const int kBarThickness = 20;
const int kScrollStep = 3;
const int kLineHeightWithoutFont = 20;

const int kModCtrl = 0x1;
const int kModShift = 0x2;

bool Before(TextPos a, TextPos b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Changes only A to Z and does not depend on the locale; other bytes, including those above 0x7F,
// pass unchanged.
char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

EditBehaviour::EditBehaviour(int x, int y, int width, int height, uint32_t editStyle, int id)
    : Widget(x, y, width, height, id)
{
    m_className = "Edit";
    m_style = editStyle;
    m_flags |= CF_TabStop;
    m_textAlignment = 13;
    // There must be at least one line, even when the field is empty, because the editing methods
    // index m_lines with the caret line without checking for an empty vector.
    m_lines.assign(1, std::string());
    // The bars below are placed from the client rectangle, so it has to be computed first.
    UpdateClientRect();
    if (m_style & ES_MultiLine) {
        RECT c;
        GetClientRect(c);
        m_verticalBar =
            new Scrollbar(c.right - kBarThickness, 0, kBarThickness, c.bottom - kBarThickness, 0, kEditVerticalBarID);
        m_horizontalBar =
            new Scrollbar(0, c.bottom - kBarThickness, c.right, kBarThickness, SBS_Horizontal, kEditHorizontalBarID);
        AddChild(m_horizontalBar);
        AddChild(m_verticalBar);
        // Listening to both bars is what makes OnEvent receive their position changes; without it,
        // moving a bar would not scroll the text.
        m_horizontalBar->AddListener(this);
        m_verticalBar->AddListener(this);
    }
    // Called for the sizing done in SetStyle, which gives the horizontal bar a height of 0 when
    // ES_WordWrap is set.
    SetStyle(0, 0);
    UpdateClientRect();
}

// A copy has no scroll bars of its own.
EditBehaviour::EditBehaviour(const EditBehaviour& other)
    : Widget(other), m_allowedChars(other.m_allowedChars), m_caretX(other.m_caretX),
      m_anchorColumn(other.m_anchorColumn), m_anchorLine(other.m_anchorLine), m_maxLength(other.m_maxLength),
      m_firstVisibleColumn(other.m_firstVisibleColumn), m_firstVisibleLine(other.m_firstVisibleLine),
      m_caretColumn(other.m_caretColumn), m_caretLine(other.m_caretLine), m_visibleLines(other.m_visibleLines),
      m_blinkPhase(other.m_blinkPhase), m_lines(other.m_lines)
{}

// ---- text and selection ----

std::string EditBehaviour::GetCaption() const
{
    // Lines are joined with CR LF. InsertText drops the CR and splits at the LF, so "a\r\nb"
    // passed back to SetCaption gives the same two lines.
    std::string text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += m_lines[i];
    }
    return text;
}

// The line is fixed first because the column limit depends on it. A column equal to the line's
// length is valid and means the caret stands after the last character: in "abc", column 7 becomes
// 3.
TextPos EditBehaviour::Clamp(TextPos p) const
{
    const int last = static_cast<int>(m_lines.size()) - 1;
    p.line = std::clamp(p.line, 0, std::max(last, 0));
    const int length = m_lines.empty() ? 0 : static_cast<int>(m_lines[p.line].size());
    p.column = std::clamp(p.column, 0, length);
    return p;
}

// An anchor that sits exactly on the caret counts as no selection, so a Shift press or a drag that
// has not moved yet selects nothing.
bool EditBehaviour::HasSelection() const
{
    return HasAnchor() && (m_anchorColumn != m_caretColumn || m_anchorLine != m_caretLine);
}

// The anchor may lie before or after the caret, depending on the direction of selecting. Both ends
// are clamped to the present text and then swapped if needed, so callers can use them as indices
// with start never after end.
void EditBehaviour::OrderedSelection(TextPos& start, TextPos& end) const
{
    TextPos a = Clamp({m_anchorColumn, m_anchorLine});
    TextPos c = Clamp({m_caretColumn, m_caretLine});
    if (Before(c, a))
        std::swap(a, c);
    start = a;
    end = c;
}

std::string EditBehaviour::GetSelectedText() const
{
    if (!HasSelection())
        return std::string();
    TextPos s, e;
    OrderedSelection(s, e);
    if (s.line == e.line)
        return m_lines[s.line].substr(s.column, e.column - s.column);
    std::string text = m_lines[s.line].substr(s.column);
    for (int i = s.line + 1; i < e.line; ++i)
        text += "\n" + m_lines[i];
    text += "\n" + m_lines[e.line].substr(0, e.column);
    return text;
}

void EditBehaviour::SetSelection(TextPos start, TextPos end)
{
    // Four values of -1 select everything: the anchor goes to the start and the caret behind the
    // last character. Otherwise a position that fails the check leaves the selection as it was.
    if (start.column == -1 && start.line == -1 && end.column == -1 && end.line == -1) {
        m_anchorColumn = 0;
        m_anchorLine = 0;
        m_caretLine = static_cast<int>(m_lines.size()) - 1;
        m_caretColumn = static_cast<int>(m_lines[m_caretLine].size());
    } else {
        auto valid = [this](TextPos p) {
            return p.line >= 0 && p.line < static_cast<int>(m_lines.size()) && p.column >= 0 &&
                   p.column < static_cast<int>(m_lines[p.line].size());
        };
        if (!valid(start) || !valid(end))
            return;
        m_anchorColumn = start.column;
        m_anchorLine = start.line;
        m_caretColumn = end.column;
        m_caretLine = end.line;
    }
    UpdateCaret(false);
}

// Inserts at the clamped position and leaves the caret behind the new text. The rest of the line
// is cut off first and put back at the end, so the loop only ever appends to the current line.
void EditBehaviour::InsertText(TextPos position, const std::string& text)
{
    position = Clamp(position);
    size_t index = static_cast<size_t>(position.line);
    std::string tail = m_lines[index].substr(position.column);
    m_lines[index].erase(position.column);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The limit holds for each line, not for the whole text; -1 means no limit. Reaching it
        // ends the insertion, and the remaining characters are dropped.
        if (m_maxLength != -1 && static_cast<int>(m_lines[index].size()) >= m_maxLength)
            break;
        // Wrapping is checked before each character is added. When "hello wor" has reached the
        // available width and "l" comes next, "wor" moves to a new line and the "l" joins it
        // there. A line without a space stays whole, and the next character starts an empty line.
        if ((m_style & ES_WordWrap) && m_font) {
            RECT client;
            GetClientRect(client);
            int available = client.right - (m_verticalBar ? m_verticalBar->GetSize().x : 0) - m_font->TextWidth("W");
            if (m_font->TextWidth(m_lines[index]) >= available) {
                // This reference is valid only until the insert below, which may move the vector's
                // storage. That is why the last word is copied to moved first.
                std::string& line = m_lines[index];
                const size_t space = line.rfind(' ');
                std::string moved;
                if (space != std::string::npos) {
                    moved = line.substr(space + 1);
                    line.erase(space);
                }
                m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, moved);
                ++index;
            }
        }
        // The test uses the unsigned value, so bytes from 0x80 up are kept as text. Other control
        // characters, such as tab and CR, are dropped, and LF starts a new line.
        if (c >= 0x20 && c != 0x7F) {
            m_lines[index].push_back(ch);
        } else if (c == 0x0A) {
            m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::string());
            ++index;
        }
    }
    // Taken before the tail is put back, so the caret lands between the two. Inserting "XY" at
    // column 1 of "abc" gives "aXY" and column 3, then "aXYbc".
    m_caretColumn = static_cast<int>(m_lines[index].size());
    m_lines[index] += tail;
    m_caretLine = static_cast<int>(index);
    UpdateCaret(false);
    UpdateScrollbars();
    if (m_style & ES_KeepCaretVisible)
        KeepCaretInView();
}

// Does nothing without a selection, so callers with plain text to insert use InsertText instead.
// An empty text deletes the selection.
void EditBehaviour::ReplaceSelection(const std::string& text)
{
    if (!HasSelection())
        return;
    TextPos s, e;
    OrderedSelection(s, e);
    if (s.line == e.line) {
        std::string& line = m_lines[s.line];
        line.erase(s.column, e.column - s.column);
    } else {
        m_lines[s.line].erase(s.column);
        m_lines[e.line].erase(0, e.column);
        m_lines.erase(m_lines.begin() + s.line + 1, m_lines.begin() + e.line);
    }
    // The anchor points into text that has just been removed, so it is dropped before InsertText
    // sets the new caret.
    ClearAnchor();
    m_caretColumn = s.column;
    m_caretLine = s.line;
    InsertText(s, text);
    m_caretColumn = std::min(m_caretColumn, static_cast<int>(m_lines[m_caretLine].size()));
    UpdateCaret(false);
    UpdateScrollbars();
}

// Starts again from one empty line with caret, anchor and scrolling reset, then goes through
// InsertText. The length limit, wrapping and dropping of control characters therefore apply here
// too, and m_lines may hold less than m_caption.
void EditBehaviour::SetCaption(const std::string& text)
{
    m_caption = text;
    m_lines.assign(1, std::string());
    m_caretColumn = m_caretLine = 0;
    ClearAnchor();
    m_firstVisibleColumn = m_firstVisibleLine = 0;
    m_caretX = 0;
    InsertText({0, 0}, text);
    UpdateScrollbars();
}

// Reads null as empty text. Unlike the std::string overload, which leaves the caret behind the
// text, it returns the caret and the view to column 0 unless ES_KeepCaretVisible is set.
void EditBehaviour::SetCaption(const char* text)
{
    SetCaption(std::string(text ? text : ""));
    if (!(m_style & ES_KeepCaretVisible)) {
        m_caretColumn = 0;
        m_caretX = 0;
        m_firstVisibleColumn = 0;
    }
}

// ---- measuring and caret ----

int EditBehaviour::CharWidth(char c) const
{
    return m_font ? m_font->TextWidth(std::string(1, c)) : 0;
}

int EditBehaviour::Spacing() const
{
    return m_font ? m_font->CharSpacing() : 0;
}

// Returns 0 without a font, so callers have to check the result before dividing by it.
int EditBehaviour::FontLineHeight() const
{
    return m_font ? m_font->TextHeight(std::string()) : 0;
}

// Gives the caret bar, two pixels wide, in client coordinates. It returns false with an empty
// rectangle when the field is disabled or inactive, or during the second half of the blink period.
bool EditBehaviour::GetCaretRect(RECT& r)
{
    r = {0, 0, 0, 0};
    if (!IsEnabled() || !IsActive() || m_blinkPhase > 0.5f)
        return false;
    const int h = m_font ? FontLineHeight() : m_height;
    int top;
    if (m_style & ES_MultiLine) {
        top = h * (m_caretLine - m_firstVisibleLine);
    } else {
        RECT c;
        GetClientRect(c);
        top = (c.bottom - h) / 2;
    }
    r = {m_caretX, top, m_caretX + 2, top + h};
    return true;
}

// Clamps the caret, scrolls sideways to it if the style asks for that, and recomputes m_caretX.
// With keepScroll the view stays where it is, which a scroll bar movement needs. Without a font
// nothing happens, not even the clamping.
void EditBehaviour::UpdateCaret(bool keepScroll)
{
    if (!m_font)
        return;
    const TextPos caret = Clamp({m_caretColumn, m_caretLine});
    m_caretColumn = caret.column;
    m_caretLine = caret.line;
    const bool scroll = (m_style & ES_KeepCaretVisible) && !keepScroll;
    if (scroll) {
        // Goes back in steps of three columns until the caret is in view: from first visible
        // column 10 with the caret at 5, it passes 7 and ends at 4.
        while (m_caretColumn < m_firstVisibleColumn)
            m_firstVisibleColumn = std::max(0, m_firstVisibleColumn - kScrollStep);
    }
    const std::string& line = m_lines[m_caretLine];
    m_caretX = 0;
    if (m_firstVisibleColumn < static_cast<int>(line.size())) {
        const int available = m_width - 2 * m_font->TextWidth("W");
        const int spacing = Spacing();
        auto measure = [&]() {
            int sum = 0;
            for (int i = std::max(m_firstVisibleColumn, 0); i < m_caretColumn; ++i)
                sum += CharWidth(line[i]) + spacing;
            return sum;
        };
        m_caretX = measure();
        // Scrolling stops at the caret, so a field narrower than two
        // characters cannot scroll forever.
        while (scroll && m_caretX >= available && m_firstVisibleColumn < m_caretColumn) {
            m_firstVisibleColumn += kScrollStep;
            m_caretX = measure();
        }
    }
    // The alignment offset is added after scrolling, so the loop above compares only the width of
    // the text with the available space.
    m_caretX += AlignText(line, m_textAlignment, nullptr).x;
}

void EditBehaviour::KeepCaretInView()
{
    if (m_caretLine < m_firstVisibleLine)
        m_firstVisibleLine = m_caretLine;
    if (m_caretLine >= m_firstVisibleLine + m_visibleLines)
        m_firstVisibleLine = m_caretLine + 1 - m_visibleLines;
    if (m_firstVisibleLine < 0)
        m_firstVisibleLine = 0;
}

void EditBehaviour::UpdateScrollbars()
{
    if (m_horizontalBar)
        m_horizontalBar->SetRange(0, 2000, 0);
    if (m_verticalBar) {
        RECT c;
        GetClientRect(c);
        const int lineHeight = m_font ? FontLineHeight() : kLineHeightWithoutFont;
        const int barHeight = m_horizontalBar ? m_horizontalBar->GetSize().y : 0;
        // The horizontal bar's height is taken off first. A client height of 200 with a 20-pixel
        // bar and 18-pixel lines shows 10 lines, so 25 lines give the vertical bar a range up to
        // 15.
        m_visibleLines = lineHeight > 0 ? (c.bottom - barHeight) / lineHeight : 0;
        const int count = static_cast<int>(m_lines.size());
        m_verticalBar->SetRange(0, count > m_visibleLines ? count - m_visibleLines : 0, 0);
    }
}

// Keeps each bar's thickness and fits its length and position to the client area. With word wrap
// the horizontal bar is 0 high, so the vertical one takes the full height. The visible line count
// depends on these sizes and is updated last.
void EditBehaviour::LayoutScrollbars()
{
    if (!m_horizontalBar || !m_verticalBar)
        return;
    RECT c;
    GetClientRect(c);
    const POINT v = m_verticalBar->GetSize();
    const POINT h = m_horizontalBar->GetSize();
    m_verticalBar->SetPosition(c.right - v.x, 0);
    m_verticalBar->SetSize(v.x, c.bottom - h.y);
    m_horizontalBar->SetPosition(0, c.bottom - h.y);
    m_horizontalBar->SetSize(c.right - v.x, h.y);
    UpdateScrollbars();
}

uint32_t EditBehaviour::SetStyle(uint32_t bits, uint32_t mask)
{
    // The base is called first because the bar's height below is chosen from m_style as it stands
    // after the call.
    const uint32_t result = Widget::SetStyle(bits, mask);
    if (m_horizontalBar)
        m_horizontalBar->SetSize(m_horizontalBar->GetSize().x, (m_style & ES_WordWrap) ? 0 : kBarThickness);
    return result;
}

// Keeps the blink phase from 0 up to but not including 1. One period is subtracted at most, so a
// long step is reset instead: a phase of 0.2 plus 2.7 seconds gives 2.9, then 1.9, then 0.
void EditBehaviour::Tick(float seconds)
{
    m_blinkPhase += seconds;
    if (m_blinkPhase >= 1.0f)
        m_blinkPhase -= 1.0f;
    if (m_blinkPhase >= 1.0f || m_blinkPhase < 0.0f)
        m_blinkPhase = 0.0f;
}

bool EditBehaviour::OnEvent(const GuiNotification* n)
{
    if (!n || n->code != SBN_PositionChanged)
        return false;
    if (n->sender && n->sender == m_verticalBar) {
        // No caret update is needed here, since GetCaretRect works out the caret's top from
        // m_firstVisibleLine when asked.
        m_firstVisibleLine = static_cast<int>(n->p1);
    } else if (n->sender && n->sender == m_horizontalBar) {
        m_firstVisibleColumn = static_cast<int>(n->p1);
        // m_caretX is measured from the first visible column and must be recomputed. Passing true
        // stops UpdateCaret from scrolling straight back to the caret.
        UpdateCaret(true);
    }
    return false;
}

// ---- events ----

void EditBehaviour::PlaceCaret(POINT p)
{
    // Expects p in client coordinates and sets only the caret's line and column; the caller must
    // run UpdateCaret afterwards. Aligning an empty string gives the origin from which rows are
    // counted.
    const POINT o = AlignText(std::string(), m_textAlignment, nullptr);
    const int dx = p.x - o.x;
    const int lineHeight = FontLineHeight();
    int row = lineHeight > 0 ? (p.y - o.y) / lineHeight : 0;
    if (row < 0)
        row = 0;
    const int line = m_firstVisibleLine + row;
    if (dx <= 0) {
        m_caretColumn = 0;
    } else if (line < static_cast<int>(m_lines.size())) {
        m_caretLine = line;
        const std::string& text = m_lines[line];
        int x0 = AlignText(text, m_textAlignment, nullptr).x;
        const int spacing = Spacing();
        bool placed = false;
        for (int column = std::max(m_firstVisibleColumn, 0); column < static_cast<int>(text.size()); ++column) {
            const int w = CharWidth(text[column]);
            if (x0 <= dx && dx < x0 + w) {
                // The nearer side of the character wins. For one 10 pixels wide starting at 30, a
                // dx of 35 puts the caret before it and 36 behind it.
                m_caretColumn = column + (dx - x0 > w / 2 ? 1 : 0);
                placed = true;
                break;
            }
            x0 += w + spacing;
        }
        if (!placed && x0 < dx)
            m_caretColumn = static_cast<int>(text.size());
    }
    // The caret may come from a longer line.
    m_caretColumn = Clamp({m_caretColumn, m_caretLine}).column;
}

// Prepares the anchor for a caret move and tells the caller whether to make it. With Shift, the
// first move sets the anchor at the old caret position. Without Shift, an existing selection is
// only dropped and the caret stays. Callers test their limits first, so a move that is not
// possible leaves the anchor alone.
bool EditBehaviour::BeginCaretMove(bool shift)
{
    if (shift) {
        if (!HasSelection() && !m_lines[m_caretLine].empty()) {
            m_anchorColumn = m_caretColumn;
            m_anchorLine = m_caretLine;
        }
        return true;
    }
    if (HasSelection()) {
        ClearAnchor();
        return false;
    }
    // An anchor left on the caret must not turn into a selection once the
    // caret moves without Shift.
    ClearAnchor();
    return true;
}

void EditBehaviour::AfterCaretMove()
{
    UpdateCaret(false);
    UpdateScrollbars();
}

void EditBehaviour::AfterTextChange()
{
    UpdateCaret(false);
    UpdateScrollbars();
    // Sent last, so a listener that reads the field finds the caret and scroll ranges already
    // matching the new text.
    NotifyUp(EN_Changed, 0, 0, 0, 0);
}

bool EditBehaviour::CopyToClipboard(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    // CF_TEXT needs movable global memory and a terminating zero, hence the extra byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    bool stored = false;
    if (memory) {
        if (char* bytes = static_cast<char*>(GlobalLock(memory))) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            stored = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        // Once SetClipboardData succeeds, the system owns the memory and it must not be freed
        // here; after a failure it still belongs to this method.
        if (!stored)
            GlobalFree(memory);
    }
    CloseClipboard();
    return stored;
}

// On failure text is left empty. The handle belongs to the clipboard, so the bytes are copied
// while it is open and the memory is not freed.
bool EditBehaviour::ReadClipboard(std::string& text)
{
    text.clear();
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr))
        return false;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* bytes = data ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (!bytes) {
        if (data)
            GlobalUnlock(data);
        CloseClipboard();
        return false;
    }
    const size_t size = GlobalSize(data);
    // The block may be larger than its text, so reading ends at the first zero, or at the block's
    // size if there is none.
    const void* end = std::memchr(bytes, 0, size);
    text.assign(bytes, end ? static_cast<const char*>(end) : bytes + size);
    GlobalUnlock(data);
    CloseClipboard();
    return true;
}

bool EditBehaviour::HandleKey(const GuiEvent& e)
{
    // UpdateCaret does not clamp without a font, so the caret is brought into range here before it
    // is used as an index.
    const TextPos caret = Clamp({m_caretColumn, m_caretLine});
    m_caretColumn = caret.column;
    m_caretLine = caret.line;
    const bool ctrl = (e.value & kModCtrl) != 0;
    const bool shift = (e.value & kModShift) != 0;
    const int length = static_cast<int>(m_lines[m_caretLine].size());
    const int lastLine = static_cast<int>(m_lines.size()) - 1;
    switch (e.key) {
    case kKeyRight:
    case kKeyPadRight:
        if (m_caretColumn < length && BeginCaretMove(shift))
            ++m_caretColumn;
        AfterCaretMove();
        return true;
    case kKeyLeft:
    case kKeyPadLeft:
        if (m_caretColumn > 0 && BeginCaretMove(shift))
            --m_caretColumn;
        AfterCaretMove();
        return true;
    case kKeyHome:
    case kKeyPadHome:
        if (ctrl) {
            if (m_caretLine > 0 && BeginCaretMove(shift)) {
                m_caretLine = m_caretColumn = 0;
                m_firstVisibleColumn = m_firstVisibleLine = 0;
                m_caretX = 0;
            }
        } else if (m_caretColumn > 0 && BeginCaretMove(shift)) {
            m_caretColumn = 0;
            m_firstVisibleColumn = 0;
        }
        AfterCaretMove();
        return true;
    case kKeyEnd:
    case kKeyPadEnd:
        if (ctrl) {
            if (m_caretLine != lastLine && BeginCaretMove(shift)) {
                m_caretLine = lastLine;
                m_caretColumn = static_cast<int>(m_lines[m_caretLine].size());
                KeepCaretInView();
            }
        } else if (m_caretColumn < length && BeginCaretMove(shift)) {
            m_caretColumn = length;
        }
        AfterCaretMove();
        return true;
    case kKeyUp:
    case kKeyPadUp:
    case kKeyDown:
    case kKeyPadDown: {
        const bool up = e.key == kKeyUp || e.key == kKeyPadUp;
        const bool possible = (m_style & ES_MultiLine) && (up ? m_caretLine > 0 : m_caretLine < lastLine);
        if (possible) {
            if (BeginCaretMove(shift)) {
                m_caretLine += up ? -1 : 1;
                // A shorter target line pulls the column in: going from column 8 to a line of 3
                // characters gives 3, and the old column is not remembered.
                m_caretColumn = std::min(m_caretColumn, static_cast<int>(m_lines[m_caretLine].size()));
                KeepCaretInView();
            }
            AfterCaretMove();
        }
        // The key goes on to the base class whether or not the caret has moved.
        return Widget::HandleEvent(e);
    }
    case kKeyC:
    case kKeyX:
    case kKeyV:
        if (!ctrl)
            return Widget::HandleEvent(e);
        if (e.key == kKeyV) {
            std::string text;
            // The check comes before any change, so a refused paste leaves both the text and the
            // selection as they were. The key counts as handled either way.
            if (ReadClipboard(text) && PasteAllowed(text)) {
                if (HasSelection())
                    ReplaceSelection(text);
                else
                    InsertText({m_caretColumn, m_caretLine}, text);
                AfterTextChange();
            }
            return true;
        }
        {
            const std::string selected = GetSelectedText();
            if (!selected.empty()) {
                CopyToClipboard(selected);
                if (e.key == kKeyX) {
                    ReplaceSelection(std::string());
                    UpdateCaret(false);
                    UpdateScrollbars();
                }
            }
        }
        return true;
    case kKeyBackspace:
        if (HasSelection()) {
            ReplaceSelection(std::string());
            ClearAnchor();
            AfterTextChange();
        } else if (m_caretColumn > 0) {
            m_lines[m_caretLine].erase(m_caretColumn - 1, 1);
            --m_caretColumn;
            AfterTextChange();
        }
        return true;
    case kKeyDelete:
    case kKeyPadDelete:
        if (HasSelection()) {
            ReplaceSelection(std::string());
            ClearAnchor();
            AfterTextChange();
        } else if (m_caretColumn < length) {
            m_lines[m_caretLine].erase(m_caretColumn, 1);
            AfterTextChange();
        } else if (m_caretLine < lastLine) {
            // Delete at the end of a line pulls up the next one: "ab" and "cd" become "abcd" with
            // the caret still at column 2. The text is appended before its old line is erased.
            m_lines[m_caretLine] += m_lines[m_caretLine + 1];
            m_lines.erase(m_lines.begin() + m_caretLine + 1);
            AfterTextChange();
        }
        return true;
    case kKeyEnter:
    case kKeyPadEnter: {
        const bool removed = HasSelection();
        if (removed) {
            ReplaceSelection(std::string());
            ClearAnchor();
        }
        // Submitting takes precedence over a line break when both styles are set.
        if (m_style & ES_SubmitOnEnter) {
            NotifyUp(EN_Submitted, 0, 0, 0, 0);
            if (removed)
                AfterTextChange();
        } else if (m_style & ES_MultiLine) {
            std::string tail = m_lines[m_caretLine].substr(m_caretColumn);
            m_lines[m_caretLine].erase(m_caretColumn);
            m_lines.insert(m_lines.begin() + m_caretLine + 1, tail);
            ++m_caretLine;
            m_caretColumn = 0;
            // Must come before KeepCaretInView, which needs the current number of visible lines.
            UpdateScrollbars();
            KeepCaretInView();
            AfterTextChange();
        } else if (removed) {
            AfterTextChange();
        }
        return true;
    }
    default:
        return Widget::HandleEvent(e);
    }
}

// Judges one character by the column where it would land. A minus passes only at column 0, so
// "-12" is accepted and "12-" is not. Without a number style everything passes.
bool EditBehaviour::PassesNumberFilter(int c, int column, bool lineHasPoint) const
{
    const bool digit = c >= '0' && c <= '9';
    const bool minus = c == '-' && column == 0 && !(m_style & ES_NoMinus);
    // The decimal style decides when both number styles are set.
    if (m_style & ES_Decimal)
        return digit || minus || (c == '.' && !lineHasPoint);
    if (m_style & ES_Integer)
        return digit || minus;
    return true;
}

bool EditBehaviour::PasteAllowed(const std::string& text) const
{
    // A number field takes from the clipboard only what could have been
    // typed into it: every character passing the filters where it lands,
    // the whole within the length limit. Anything else is refused whole and
    // the field stays as it was.
    if (!(m_style & (ES_Integer | ES_Decimal)))
        return true;
    TextPos start = Clamp({m_caretColumn, m_caretLine});
    TextPos end = start;
    if (HasSelection())
        OrderedSelection(start, end);
    // What stays of the text once the selection is gone. With a limit of 5 and "234" selected in
    // "12345", "15" is kept, so "678" fits and "6789" is refused. A decimal point inside the
    // selection does not count either.
    const std::string kept = m_lines[start.line].substr(0, start.column) + m_lines[end.line].substr(end.column);
    if (m_maxLength != -1 && kept.size() + text.size() > static_cast<size_t>(m_maxLength))
        return false;
    bool point = kept.find('.') != std::string::npos;
    int column = start.column;
    for (char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if (!PassesNumberFilter(c, column, point))
            return false;
        point = point || c == '.';
        ++column;
    }
    return true;
}

bool EditBehaviour::HandleChar(const GuiEvent& e)
{
    const TextPos caret = Clamp({m_caretColumn, m_caretLine});
    m_caretColumn = caret.column;
    m_caretLine = caret.line;
    const char ch = static_cast<char>(e.key & 0xFF);
    // An arrow key's character is no text: its key-down has moved the caret
    // (Left, Right; Up and Down between the lines of a multi-line field) and
    // the field keeps the focus for it. Up and Down in a single line go on
    // to the root's arrow navigation.
    if (e.value & kCharFromNavigationKey) {
        const bool alongTheLine = e.key == kKeyLeft || e.key == kKeyRight;
        return alongTheLine || (m_style & ES_MultiLine) ? true : Widget::HandleEvent(e);
    }
    // An empty set allows every character. One outside a non-empty set goes to the base class,
    // whereas one refused by the number filter or the length limit below is swallowed.
    if (!m_allowedChars.empty() && m_allowedChars.find(static_cast<char>(e.key)) == std::string::npos)
        return Widget::HandleEvent(e);
    if (e.key < 0x20 || e.key == 0x7F)
        return Widget::HandleEvent(e);
    const std::string& line = m_lines[m_caretLine];
    const bool accepted = PassesNumberFilter(e.key, m_caretColumn, line.find('.') != std::string::npos);
    // A full line still takes a character when there is a selection, because the character
    // replaces it.
    if (m_maxLength != -1 && static_cast<int>(line.size()) >= m_maxLength && !HasSelection())
        return true;
    if (!accepted)
        return true;
    char c = ch;
    if (m_style & ES_Lower)
        c = ToLowerAscii(c);
    // Runs after the lower-case step, so upper case wins when both styles are set.
    if (m_style & ES_Upper)
        c = ToUpperAscii(c);
    if (HasSelection()) {
        ReplaceSelection(std::string(1, c));
    } else {
        m_lines[m_caretLine].insert(m_lines[m_caretLine].begin() + m_caretColumn, c);
        ++m_caretColumn;
    }
    AfterTextChange();
    return true;
}

bool EditBehaviour::HandleEvent(const GuiEvent& e)
{
    if (IsDead())
        return false;
    if (!IsVisible())
        return true;
    switch (e.type) {
    case GE_LeftDown:
        if (IsEnabled()) {
            ClearAnchor();
            // Capturing the mouse keeps the drag coming in when the pointer leaves the field. The
            // anchor is not set yet; the first move does that.
            GetRoot()->SetCapture(this);
            m_mouseSelecting = true;
        }
        break;
    case GE_LeftUp:
        if (IsEnabled()) {
            ReleaseCapture();
            m_mouseSelecting = false;
            if (!HasSelection())
                ClearAnchor();
        }
        break;
    case GE_MouseMove:
        if (IsEnabled() && (e.buttons & 1)) {
            POINT p = {e.x, e.y};
            // While captured the pointer arrives relative to the outer corner.
            if (GetCapture() == this) {
                POINT o;
                GetClientOrigin(o);
                p.x -= o.x;
                p.y -= o.y;
            }
            PlaceCaret(p);
            const int row =
                FontLineHeight() > 0
                    ? std::max<int>(0, p.y - AlignText(std::string(), m_textAlignment, nullptr).y) / FontLineHeight()
                    : 0;
            const int line = m_firstVisibleLine + row;
            // The first move of a drag sets the anchor where PlaceCaret has just put the caret.
            // Later moves find it set and shift only the caret, so the selection grows from there.
            if (m_mouseSelecting && line < static_cast<int>(m_lines.size()) && !m_lines[line].empty() && !HasAnchor()) {
                m_anchorColumn = m_caretColumn;
                m_anchorLine = m_caretLine;
            }
            UpdateCaret(false);
        }
        break;
    case GE_Wheel:
        if (m_verticalBar)
            return m_verticalBar->HandleEvent(e);
        break;
    case GE_Resize:
        // The base class handles the resize first, so that the bars are laid out afterwards.
        Widget::HandleEvent(e);
        LayoutScrollbars();
        return true;
    case GE_KeyDown:
        // A disabled or read-only field does no editing, and its keys go to the base class below.
        if (IsEnabled() && !(m_style & ES_ReadOnly))
            return HandleKey(e);
        break;
    case GE_KeyChar:
        if (IsEnabled() && !(m_style & ES_ReadOnly))
            return HandleChar(e);
        break;
    default:
        break;
    }
    return Widget::HandleEvent(e);
}
