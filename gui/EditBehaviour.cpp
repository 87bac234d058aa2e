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
    lines.assign(1, std::string());
    UpdateClientRect();
    if (m_style & ES_MultiLine) {
        RECT c;
        GetClientRect(c);
        verticalBar =
            new Scrollbar(c.right - kBarThickness, 0, kBarThickness, c.bottom - kBarThickness, 0, kEditVerticalBarID);
        horizontalBar =
            new Scrollbar(0, c.bottom - kBarThickness, c.right, kBarThickness, SBS_Horizontal, kEditHorizontalBarID);
        AddChild(horizontalBar);
        AddChild(verticalBar);
        horizontalBar->AddListener(this);
        verticalBar->AddListener(this);
    }
    SetStyle(0, 0);
    UpdateClientRect();
}

// A copy has no scroll bars of its own.
EditBehaviour::EditBehaviour(const EditBehaviour& other)
    : Widget(other), allowedChars(other.allowedChars), caretX(other.caretX), anchorColumn(other.anchorColumn),
      anchorLine(other.anchorLine), maxLength(other.maxLength), firstVisibleColumn(other.firstVisibleColumn),
      firstVisibleLine(other.firstVisibleLine), caretColumn(other.caretColumn), caretLine(other.caretLine),
      visibleLines(other.visibleLines), blinkPhase(other.blinkPhase), lines(other.lines)
{}

// ---- text and selection ----

std::string EditBehaviour::GetCaption() const
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

TextPos EditBehaviour::Clamp(TextPos p) const
{
    const int last = static_cast<int>(lines.size()) - 1;
    p.line = std::clamp(p.line, 0, std::max(last, 0));
    const int length = lines.empty() ? 0 : static_cast<int>(lines[p.line].size());
    p.column = std::clamp(p.column, 0, length);
    return p;
}

bool EditBehaviour::HasSelection() const
{
    return HasAnchor() && (anchorColumn != caretColumn || anchorLine != caretLine);
}

void EditBehaviour::OrderedSelection(TextPos& start, TextPos& end) const
{
    TextPos a = Clamp({anchorColumn, anchorLine});
    TextPos c = Clamp({caretColumn, caretLine});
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
        return lines[s.line].substr(s.column, e.column - s.column);
    std::string text = lines[s.line].substr(s.column);
    for (int i = s.line + 1; i < e.line; ++i)
        text += "\n" + lines[i];
    text += "\n" + lines[e.line].substr(0, e.column);
    return text;
}

void EditBehaviour::SetSelection(TextPos start, TextPos end)
{
    if (start.column == -1 && start.line == -1 && end.column == -1 && end.line == -1) {
        anchorColumn = 0;
        anchorLine = 0;
        caretLine = static_cast<int>(lines.size()) - 1;
        caretColumn = static_cast<int>(lines[caretLine].size());
    } else {
        auto valid = [this](TextPos p) {
            return p.line >= 0 && p.line < static_cast<int>(lines.size()) && p.column >= 0 &&
                   p.column < static_cast<int>(lines[p.line].size());
        };
        if (!valid(start) || !valid(end))
            return;
        anchorColumn = start.column;
        anchorLine = start.line;
        caretColumn = end.column;
        caretLine = end.line;
    }
    UpdateCaret(false);
}

void EditBehaviour::InsertText(TextPos position, const std::string& text)
{
    position = Clamp(position);
    size_t index = static_cast<size_t>(position.line);
    std::string tail = lines[index].substr(position.column);
    lines[index].erase(position.column);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (maxLength != -1 && static_cast<int>(lines[index].size()) >= maxLength)
            break;
        if ((m_style & ES_WordWrap) && m_font) {
            RECT client;
            GetClientRect(client);
            int available = client.right - (verticalBar ? verticalBar->GetSize().x : 0) - m_font->TextWidth("W");
            if (m_font->TextWidth(lines[index]) >= available) {
                std::string& line = lines[index];
                const size_t space = line.rfind(' ');
                std::string moved;
                if (space != std::string::npos) {
                    moved = line.substr(space + 1);
                    line.erase(space);
                }
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, moved);
                ++index;
            }
        }
        if (c >= 0x20) {
            lines[index].push_back(ch);
        } else if (c == 0x0A) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::string());
            ++index;
        }
    }
    caretColumn = static_cast<int>(lines[index].size());
    lines[index] += tail;
    caretLine = static_cast<int>(index);
    UpdateCaret(false);
    UpdateScrollbars();
    if (m_style & ES_KeepCaretVisible)
        KeepCaretInView();
}

void EditBehaviour::ReplaceSelection(const std::string& text)
{
    if (!HasSelection())
        return;
    TextPos s, e;
    OrderedSelection(s, e);
    if (s.line == e.line) {
        std::string& line = lines[s.line];
        line.erase(s.column, e.column - s.column);
    } else {
        lines[s.line].erase(s.column);
        lines[e.line].erase(0, e.column);
        lines.erase(lines.begin() + s.line + 1, lines.begin() + e.line);
    }
    ClearAnchor();
    caretColumn = s.column;
    caretLine = s.line;
    InsertText(s, text);
    caretColumn = std::min(caretColumn, static_cast<int>(lines[caretLine].size()));
    UpdateCaret(false);
    UpdateScrollbars();
}

void EditBehaviour::SetCaption(const std::string& text)
{
    m_caption = text;
    lines.assign(1, std::string());
    caretColumn = caretLine = 0;
    ClearAnchor();
    firstVisibleColumn = firstVisibleLine = 0;
    caretX = 0;
    InsertText({0, 0}, text);
    UpdateScrollbars();
}

void EditBehaviour::SetCaption(const char* text)
{
    SetCaption(std::string(text ? text : ""));
    if (!(m_style & ES_KeepCaretVisible)) {
        caretColumn = 0;
        caretX = 0;
        firstVisibleColumn = 0;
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

int EditBehaviour::FontLineHeight() const
{
    return m_font ? m_font->TextHeight(std::string()) : 0;
}

bool EditBehaviour::GetCaretRect(RECT& r)
{
    r = {0, 0, 0, 0};
    if (!IsEnabled() || !IsActive() || blinkPhase > 0.5f)
        return false;
    const int h = m_font ? FontLineHeight() : m_height;
    int top;
    if (m_style & ES_MultiLine) {
        top = h * (caretLine - firstVisibleLine);
    } else {
        RECT c;
        GetClientRect(c);
        top = (c.bottom - h) / 2;
    }
    r = {caretX, top, caretX + 2, top + h};
    return true;
}

void EditBehaviour::UpdateCaret(bool keepScroll)
{
    if (!m_font)
        return;
    const TextPos caret = Clamp({caretColumn, caretLine});
    caretColumn = caret.column;
    caretLine = caret.line;
    const bool scroll = (m_style & ES_KeepCaretVisible) && !keepScroll;
    if (scroll) {
        while (caretColumn < firstVisibleColumn)
            firstVisibleColumn = std::max(0, firstVisibleColumn - kScrollStep);
    }
    const std::string& line = lines[caretLine];
    caretX = 0;
    if (firstVisibleColumn < static_cast<int>(line.size())) {
        const int available = m_width - 2 * m_font->TextWidth("W");
        const int spacing = Spacing();
        auto measure = [&]() {
            int sum = 0;
            for (int i = std::max(firstVisibleColumn, 0); i < caretColumn; ++i)
                sum += CharWidth(line[i]) + spacing;
            return sum;
        };
        caretX = measure();
        // Scrolling stops at the caret, so a field narrower than two
        // characters cannot scroll forever.
        while (scroll && caretX >= available && firstVisibleColumn < caretColumn) {
            firstVisibleColumn += kScrollStep;
            caretX = measure();
        }
    }
    caretX += AlignText(line, m_textAlignment, nullptr).x;
}

void EditBehaviour::KeepCaretInView()
{
    if (caretLine < firstVisibleLine)
        firstVisibleLine = caretLine;
    if (caretLine >= firstVisibleLine + visibleLines)
        firstVisibleLine = caretLine + 1 - visibleLines;
    if (firstVisibleLine < 0)
        firstVisibleLine = 0;
}

void EditBehaviour::UpdateScrollbars()
{
    if (horizontalBar)
        horizontalBar->SetRange(0, 2000, 0);
    if (verticalBar) {
        RECT c;
        GetClientRect(c);
        const int lineHeight = m_font ? FontLineHeight() : kLineHeightWithoutFont;
        const int barHeight = horizontalBar ? horizontalBar->GetSize().y : 0;
        visibleLines = lineHeight > 0 ? (c.bottom - barHeight) / lineHeight : 0;
        const int count = static_cast<int>(lines.size());
        verticalBar->SetRange(0, count > visibleLines ? count - visibleLines : 0, 0);
    }
}

void EditBehaviour::LayoutScrollbars()
{
    if (!horizontalBar || !verticalBar)
        return;
    RECT c;
    GetClientRect(c);
    const POINT v = verticalBar->GetSize();
    const POINT h = horizontalBar->GetSize();
    verticalBar->SetPosition(c.right - v.x, 0);
    verticalBar->SetSize(v.x, c.bottom - h.y);
    horizontalBar->SetPosition(0, c.bottom - h.y);
    horizontalBar->SetSize(c.right - v.x, h.y);
    UpdateScrollbars();
}

uint32_t EditBehaviour::SetStyle(uint32_t bits, uint32_t mask)
{
    const uint32_t result = Widget::SetStyle(bits, mask);
    if (horizontalBar)
        horizontalBar->SetSize(horizontalBar->GetSize().x, (m_style & ES_WordWrap) ? 0 : kBarThickness);
    return result;
}

void EditBehaviour::Tick(float seconds)
{
    blinkPhase += seconds;
    if (blinkPhase >= 1.0f)
        blinkPhase -= 1.0f;
    if (blinkPhase >= 1.0f || blinkPhase < 0.0f)
        blinkPhase = 0.0f;
}

bool EditBehaviour::OnEvent(const GuiNotification* n)
{
    if (!n || n->code != SBN_PositionChanged)
        return false;
    if (n->sender && n->sender == verticalBar) {
        firstVisibleLine = static_cast<int>(n->p1);
    } else if (n->sender && n->sender == horizontalBar) {
        firstVisibleColumn = static_cast<int>(n->p1);
        UpdateCaret(true);
    }
    return false;
}

// ---- events ----

void EditBehaviour::PlaceCaret(POINT p)
{
    const POINT o = AlignText(std::string(), m_textAlignment, nullptr);
    const int dx = p.x - o.x;
    const int lineHeight = FontLineHeight();
    int row = lineHeight > 0 ? (p.y - o.y) / lineHeight : 0;
    if (row < 0)
        row = 0;
    const int line = firstVisibleLine + row;
    if (dx <= 0) {
        caretColumn = 0;
    } else if (line < static_cast<int>(lines.size())) {
        caretLine = line;
        const std::string& text = lines[line];
        int x0 = AlignText(text, m_textAlignment, nullptr).x;
        const int spacing = Spacing();
        bool placed = false;
        for (int column = std::max(firstVisibleColumn, 0); column < static_cast<int>(text.size()); ++column) {
            const int w = CharWidth(text[column]);
            if (x0 <= dx && dx < x0 + w) {
                caretColumn = column + (dx - x0 > w / 2 ? 1 : 0);
                placed = true;
                break;
            }
            x0 += w + spacing;
        }
        if (!placed && x0 < dx)
            caretColumn = static_cast<int>(text.size());
    }
    // The caret may come from a longer line.
    caretColumn = Clamp({caretColumn, caretLine}).column;
}

bool EditBehaviour::BeginCaretMove(bool shift)
{
    if (shift) {
        if (!HasSelection() && !lines[caretLine].empty()) {
            anchorColumn = caretColumn;
            anchorLine = caretLine;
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
    NotifyUp(EN_Changed, 0, 0, 0, 0);
}

bool EditBehaviour::CopyToClipboard(const std::string& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    bool stored = false;
    if (memory) {
        if (char* bytes = static_cast<char*>(GlobalLock(memory))) {
            std::memcpy(bytes, text.c_str(), text.size() + 1);
            GlobalUnlock(memory);
            stored = SetClipboardData(CF_TEXT, memory) != nullptr;
        }
        if (!stored)
            GlobalFree(memory);
    }
    CloseClipboard();
    return stored;
}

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
    const void* end = std::memchr(bytes, 0, size);
    text.assign(bytes, end ? static_cast<const char*>(end) : bytes + size);
    GlobalUnlock(data);
    CloseClipboard();
    return true;
}

bool EditBehaviour::HandleKey(const GuiEvent& e)
{
    const TextPos caret = Clamp({caretColumn, caretLine});
    caretColumn = caret.column;
    caretLine = caret.line;
    const bool ctrl = (e.value & kModCtrl) != 0;
    const bool shift = (e.value & kModShift) != 0;
    const int length = static_cast<int>(lines[caretLine].size());
    const int lastLine = static_cast<int>(lines.size()) - 1;
    switch (e.key) {
    case kKeyRight:
    case kKeyPadRight:
        if (caretColumn < length && BeginCaretMove(shift))
            ++caretColumn;
        AfterCaretMove();
        return true;
    case kKeyLeft:
    case kKeyPadLeft:
        if (caretColumn > 0 && BeginCaretMove(shift))
            --caretColumn;
        AfterCaretMove();
        return true;
    case kKeyHome:
    case kKeyPadHome:
        if (ctrl) {
            if (caretLine > 0 && BeginCaretMove(shift)) {
                caretLine = caretColumn = 0;
                firstVisibleColumn = firstVisibleLine = 0;
                caretX = 0;
            }
        } else if (caretColumn > 0 && BeginCaretMove(shift)) {
            caretColumn = 0;
            firstVisibleColumn = 0;
        }
        AfterCaretMove();
        return true;
    case kKeyEnd:
    case kKeyPadEnd:
        if (ctrl) {
            if (caretLine != lastLine && BeginCaretMove(shift)) {
                caretLine = lastLine;
                caretColumn = static_cast<int>(lines[caretLine].size());
                KeepCaretInView();
            }
        } else if (caretColumn < length && BeginCaretMove(shift)) {
            caretColumn = length;
        }
        AfterCaretMove();
        return true;
    case kKeyUp:
    case kKeyPadUp:
    case kKeyDown:
    case kKeyPadDown: {
        const bool up = e.key == kKeyUp || e.key == kKeyPadUp;
        const bool possible = (m_style & ES_MultiLine) && (up ? caretLine > 0 : caretLine < lastLine);
        if (possible) {
            if (BeginCaretMove(shift)) {
                caretLine += up ? -1 : 1;
                caretColumn = std::min(caretColumn, static_cast<int>(lines[caretLine].size()));
                KeepCaretInView();
            }
            AfterCaretMove();
        }
        return Widget::HandleEvent(e);
    }
    case kKeyC:
    case kKeyX:
    case kKeyV:
        if (!ctrl)
            return Widget::HandleEvent(e);
        if (e.key == kKeyV) {
            std::string text;
            if (ReadClipboard(text) && PasteAllowed(text)) {
                if (HasSelection())
                    ReplaceSelection(text);
                else
                    InsertText({caretColumn, caretLine}, text);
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
        } else if (caretColumn > 0) {
            lines[caretLine].erase(caretColumn - 1, 1);
            --caretColumn;
            AfterTextChange();
        }
        return true;
    case kKeyDelete:
    case kKeyPadDelete:
        if (HasSelection()) {
            ReplaceSelection(std::string());
            ClearAnchor();
            AfterTextChange();
        } else if (caretColumn < length) {
            lines[caretLine].erase(caretColumn, 1);
            AfterTextChange();
        } else if (caretLine < lastLine) {
            lines[caretLine] += lines[caretLine + 1];
            lines.erase(lines.begin() + caretLine + 1);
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
        if (m_style & ES_SubmitOnEnter) {
            NotifyUp(EN_Submitted, 0, 0, 0, 0);
            if (removed)
                AfterTextChange();
        } else if (m_style & ES_MultiLine) {
            std::string tail = lines[caretLine].substr(caretColumn);
            lines[caretLine].erase(caretColumn);
            lines.insert(lines.begin() + caretLine + 1, tail);
            ++caretLine;
            caretColumn = 0;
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
    TextPos start = Clamp({caretColumn, caretLine});
    TextPos end = start;
    if (HasSelection())
        OrderedSelection(start, end);
    const std::string kept = lines[start.line].substr(0, start.column) + lines[end.line].substr(end.column);
    if (maxLength != -1 && kept.size() + text.size() > static_cast<size_t>(maxLength))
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
    const TextPos caret = Clamp({caretColumn, caretLine});
    caretColumn = caret.column;
    caretLine = caret.line;
    const char ch = static_cast<char>(e.key & 0xFF);
    if (!allowedChars.empty() && allowedChars.find(static_cast<char>(e.key)) == std::string::npos)
        return Widget::HandleEvent(e);
    if (e.key < 0x20)
        return Widget::HandleEvent(e);
    const std::string& line = lines[caretLine];
    const bool accepted = PassesNumberFilter(e.key, caretColumn, line.find('.') != std::string::npos);
    if (maxLength != -1 && static_cast<int>(line.size()) >= maxLength && !HasSelection())
        return true;
    if (!accepted)
        return true;
    char c = ch;
    if (m_style & ES_Lower)
        c = ToLowerAscii(c);
    if (m_style & ES_Upper)
        c = ToUpperAscii(c);
    if (HasSelection()) {
        ReplaceSelection(std::string(1, c));
    } else {
        lines[caretLine].insert(lines[caretLine].begin() + caretColumn, c);
        ++caretColumn;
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
            GetRoot()->SetCapture(this);
            mouseSelecting = true;
        }
        break;
    case GE_LeftUp:
        if (IsEnabled()) {
            ReleaseCapture();
            mouseSelecting = false;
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
                    ? std::max(0, p.y - AlignText(std::string(), m_textAlignment, nullptr).y) / FontLineHeight()
                    : 0;
            const int line = firstVisibleLine + row;
            if (mouseSelecting && line < static_cast<int>(lines.size()) && !lines[line].empty() && !HasAnchor()) {
                anchorColumn = caretColumn;
                anchorLine = caretLine;
            }
            UpdateCaret(false);
        }
        break;
    case GE_Wheel:
        if (verticalBar)
            return verticalBar->HandleEvent(e);
        break;
    case GE_Resize:
        Widget::HandleEvent(e);
        LayoutScrollbars();
        return true;
    case GE_KeyDown:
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
