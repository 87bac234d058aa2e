// Caption layout of the component: measuring, aligning, wrapping and
// splitting text with the component's font.
#include "gui/Component.h"

#include <algorithm>

#include "framework/plugins/IFont.h"
#include "platform/Win32Types.h"

// Without a font text measures 0, so callers need no check of their own.
int Component::TextWidth(const std::string& text) const
{
    return m_font ? m_font->TextWidth(text) : 0;
}

int Component::LineHeight() const
{
    return m_font ? m_font->TextHeight(std::string()) : 0;
}

// Bits 0 and 1 of the alignment place the text across, bits 2 and 3 down: both bits set centre it,
// the higher one alone puts it at the right or bottom, anything else leaves it at the left or top.
// With alignment 15, an area from 10 to 110 and a text 40 wide, x is 10 + (100 - 40) / 2 = 40.
// Text larger than the area sticks out equally on both sides when centred.
POINT Component::AlignText(const std::string& text, uint32_t alignment, const RECT* area)
{
    POINT p = area ? POINT{area->left, area->top} : POINT{0, 0};
    if (!m_font)
        return p;
    const int w = m_font->TextWidth(text);
    const int h = m_font->TextHeight(text);
    RECT client;
    GetClientRect(client);
    if ((alignment & 0xC) == 0xC)
        p.y = area ? area->top + (area->bottom - area->top - h) / 2 : (client.bottom - h) / 2;
    else if ((alignment & 0xC) == 0x8)
        p.y = area ? area->bottom - h : client.bottom - h;
    if ((alignment & 0x3) == 0x3)
        p.x = area ? area->left + (area->right - area->left - w) / 2 : (client.right - w) / 2;
    else if ((alignment & 0x3) == 0x2)
        p.x = area ? area->right - w : client.right - w;
    return p;
}

namespace {

// Shared cutting procedure of WrapLines and SplitLines.
void CutLines(const std::string& text, int areaWidth, bool wrap, const std::function<int(const std::string&)>& width,
              std::vector<std::string>& lines, int& maxWidth)
{
    // The copy shrinks from the front as lines are cut off; i counts the characters of the current
    // line accepted so far.
    std::string s = text;
    size_t i = 0;
    auto emit = [&](const std::string& line) {
        lines.push_back(line);
        maxWidth = std::max(maxWidth, width(line));
    };
    for (;;) {
        // Reached at once for an empty text, which therefore gives one empty line.
        if (i >= s.size()) {
            emit(s);
            return;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Line splitting reads the byte as signed: 0x80 and above are control bytes.
        const bool printable = wrap ? c >= 0x20 : (c >= 0x20 && c < 0x80);
        if (printable) {
            // A backslash followed by the letter n, as typed in a caption, breaks the line just
            // like a real line feed.
            if (c == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
                emit(s.substr(0, i));
                s.erase(0, i + 2);
                i = 0;
            } else if (wrap && width(s.substr(0, i)) >= areaWidth) {
                // Go back to the last space before i. At 10 units a character and a width of 50,
                // "ab cd ef" is cut when "ab cd" measures 50, giving "ab" and then "cd ef".
                size_t b = i;
                for (size_t k = i; k-- > 1;) {
                    if (s[k] == ' ') {
                        b = k;
                        break;
                    }
                }
                emit(s.substr(0, b));
                s.erase(0, std::min(s.size(), b + 1));
                i = 0;
            } else {
                ++i;
            }
        } else if (c == 0x0A) {
            emit(s.substr(0, i));
            s.erase(0, i + 1);
            i = 0;
        } else {
            // Other control bytes vanish and i stays, as the next character has moved into its
            // place; "\r\n" thus makes one break.
            s.erase(i, 1);
        }
        // A break at the very end of the text adds no empty line after it.
        if (s.empty())
            return;
    }
}

} // namespace

void Component::WrapLines(const std::string& text, RECT& area, std::vector<std::string>& lines, bool measure)
{
    lines.clear();
    if (!m_font)
        return;
    int maxWidth = 0;
    CutLines(
        text, area.right - area.left, true, [this](const std::string& s) { return m_font->TextWidth(s); }, lines,
        maxWidth);
    // The width was read from area before this overwrites it with the measured size. Without a
    // font area keeps its old values and lines is empty.
    if (measure)
        area = {0, 0, maxWidth, static_cast<LONG>(lines.size()) * LineHeight()};
}

void Component::SplitLines(const std::string& text, RECT& box, std::vector<std::string>& lines, bool measure)
{
    lines.clear();
    if (!m_font)
        return;
    int maxWidth = 0;
    CutLines(
        text, 0, false, [this](const std::string& s) { return m_font->TextWidth(s); }, lines, maxWidth);
    if (measure)
        box = {0, 0, maxWidth, static_cast<LONG>(lines.size()) * LineHeight()};
}
