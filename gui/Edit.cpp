/*
 * Draws a text field from the state that EditBehaviour maintains: the lines, the caret, the
 * selection and the scroll offsets. Paint works from back to front, filling the background, then
 * the caret bar, then the selected stretches, and last the text in up to three coloured pieces per
 * line. It changes none of that editing state, so the caret position must already be up to date
 * when it runs.
 */
#include "gui/Edit.h"

#include <algorithm>

#include "framework/plugins/IFont.h"
#include "framework/plugins/IRenderer.h"
#include "platform/Win32Types.h"

namespace {

const int kPaintLineWithoutFont = 12;

} // namespace

Edit::Edit(int x, int y, int width, int height, uint32_t editStyle, int id)
    : EditBehaviour(x, y, width, height, editStyle, id)
{
    // Replaces the 13 set by the base constructor. Paint clears bit 0x10, so a multi-line field
    // draws with 1, while 13 stays as it is.
    m_textAlignment = (m_style & ES_MultiLine) ? 17 : 13;
    SetEdge(WE_Sunken, 0);
}

void Edit::Paint(IRenderer* r, int x, int y)
{
    if (!r)
        return;
    RECT client;
    GetClientRect(client);
    r->SetBlendMode(kBlendAlphaTest);
    r->SetTexture(nullptr, 0);
    if (!(m_edge & WE_NoBackground))
        r->FillRect(x, y, client.right, client.bottom, SysColour(IsEnabled() ? 5 : 15), 0, 0, 0, 0);
    RECT caret;
    if (GetCaretRect(caret))
        r->FillRect(x + caret.left, y + caret.top, caret.right - caret.left, caret.bottom - caret.top, SysColour(8), 0,
                    0, 0, 0);

    const int lineHeight = m_font ? FontLineHeight() : 0;
    // Only whole rows are painted, but at least one: a client height of 100 with 16-pixel lines
    // gives 6.
    const int count = m_font ? std::max<int>(1, lineHeight > 0 ? client.bottom / lineHeight : 1) : 1;
    const int h = m_font ? lineHeight : m_height;
    const int top = (m_style & ES_MultiLine) ? 0 : (client.bottom - h) / 2;
    const bool selection = HasSelection();
    TextPos s = {0, 0}, e = {0, 0};
    if (selection)
        OrderedSelection(s, e);
    const int spacing = Spacing();
    const int fvc = std::max(m_firstVisibleColumn, 0);

    // Splits the visible part of a line into text before, in and after the selection.
    auto segments = [&](int index, std::string& before, std::string& selected, std::string& after) {
        const std::string& line = m_lines[index];
        const int length = static_cast<int>(line.size());
        int from = length, to = length;
        if (selection && index >= s.line && index <= e.line) {
            from = index == s.line ? s.column : 0;
            to = index == e.line ? e.column : length;
        }
        // Clamping to the first visible column drops what is scrolled off to the left. For
        // "abcdef" with fvc 2 and columns 1 to 4 selected, from becomes 2 and to stays 4, giving
        // "", "cd" and "ef".
        from = std::clamp(from, fvc, std::max(fvc, length));
        to = std::clamp(to, from, std::max(fvc, length));
        before = fvc < length ? line.substr(fvc, from - fvc) : std::string();
        selected = line.substr(std::min(from, length), to - from);
        after = to < length ? line.substr(to) : std::string();
    };
    auto textWidth = [this](const std::string& text) { return m_font ? m_font->TextWidth(text) : 0; };

    // The highlights are filled in a pass of their own before any text, so no fill covers glyphs
    // already drawn.
    if (selection) {
        for (int i = 0; i < count; ++i) {
            const int index = m_firstVisibleLine + i;
            if (index < 0 || index >= static_cast<int>(m_lines.size()))
                break;
            std::string before, selected, after;
            segments(index, before, selected, after);
            if (selected.empty())
                continue;
            r->FillRect(x + textWidth(before) + spacing, y + top + i * h, textWidth(selected), h, SysColour(13), 0, 0,
                        0, 0);
        }
    }

    const uint32_t alignment = static_cast<uint32_t>(m_textAlignment) & ~0x10u;
    const RECT lineArea = {0, 0, client.right, h};
    int lineTop = top;
    for (int i = 0; i < count; ++i) {
        const int index = m_firstVisibleLine + i;
        if (index < 0 || index >= static_cast<int>(m_lines.size()))
            break;
        // A line scrolled off to the left still uses up its row, so the lines below keep their
        // place.
        if (static_cast<int>(m_lines[index].size()) <= fvc) {
            lineTop += m_font ? lineHeight : kPaintLineWithoutFont;
            continue;
        }
        std::string before, selected, after;
        segments(index, before, selected, after);
        int sx = 0;
        const std::string parts[3] = {before, selected, after};
        const uint32_t partColours[3] = {m_colours[WC_Text], m_colours[WC_HighlightText], m_colours[WC_Text]};
        for (int k = 0; k < 3; ++k) {
            if (parts[k].empty())
                continue;
            DrawCaption(r, x + sx, y + lineTop, parts[k].c_str(), alignment, partColours[k], &lineArea);
            sx += textWidth(parts[k]) + spacing;
        }
        lineTop += m_font ? lineHeight : kPaintLineWithoutFont;
    }
}
