/*
 * Carries out GDI calls for brushes, rectangles and text in software, on the pixel buffer in each
 * window's record. A handle is a plain pointer that counts only while it is in the set of contexts
 * or created objects, or lies in the stock table, so it is looked up before use. BeginPaint or
 * GetDC makes a context, SelectObject and the Set calls change its state, the drawing calls read
 * that state, and EndPaint or ReleaseDC destroys it and shows the surface. The sets have no lock,
 * so callers must keep to one thread.
 */
#include "platform/sdl/GdiFont.h"
#include "platform/Win32Gdi.h"
#include "platform/sdl/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace platform_detail;

namespace {

enum class ObjectKind {
    Brush,
    // A kind of its own, because FillRect must succeed with it and yet paint nothing.
    NullBrush,
    Font
};

struct GdiObject {
    ObjectKind kind;
    COLORREF color;
};

// The first six entries stand at the index of their stock constant (WHITE_BRUSH is 0, NULL_BRUSH
// is 5), which GetStockObject and the default brush rely on. The font constants are larger than
// the table, so the fonts are reached as 6 and 7.
GdiObject g_stockObjects[] = {
    {ObjectKind::Brush, RGB(255, 255, 255)}, // WHITE_BRUSH
    {ObjectKind::Brush, RGB(192, 192, 192)}, // LTGRAY_BRUSH
    {ObjectKind::Brush, RGB(128, 128, 128)}, // GRAY_BRUSH
    {ObjectKind::Brush, RGB(64, 64, 64)},    // DKGRAY_BRUSH
    {ObjectKind::Brush, RGB(0, 0, 0)},       // BLACK_BRUSH
    {ObjectKind::NullBrush, 0},              // NULL_BRUSH
    {ObjectKind::Font, 0},                   // SYSTEM_FONT
    {ObjectKind::Font, 0},                   // DEFAULT_GUI_FONT
};

std::set<GdiObject*>& CreatedObjects()
{
    static auto* objects = new std::set<GdiObject*>;
    return *objects;
}

// Compares the pointer without reading through it, so a stale or made-up handle gives null. Stock
// objects are known by their address in the table, created ones by the set.
GdiObject* ObjectFrom(HGDIOBJ handle)
{
    GdiObject* object = static_cast<GdiObject*>(handle);
    if (object >= std::begin(g_stockObjects) && object < std::end(g_stockObjects))
        return object;
    return CreatedObjects().count(object) ? object : nullptr;
}

struct DeviceContext {
    // The window is kept, not its surface: SurfaceOf looks the record up for each call, so a
    // context may outlive its window.
    HWND window = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    int backMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    GdiObject* brush = &g_stockObjects[WHITE_BRUSH];
    GdiObject* font = &g_stockObjects[6];
};

std::set<DeviceContext*>& Contexts()
{
    static auto* contexts = new std::set<DeviceContext*>;
    return *contexts;
}

DeviceContext* ContextFrom(HDC dc)
{
    DeviceContext* context = reinterpret_cast<DeviceContext*>(dc);
    return Contexts().count(context) ? context : nullptr;
}

// The surface a context paints, or null once its window is gone.
Surface* SurfaceOf(DeviceContext* context)
{
    if (context == nullptr)
        return nullptr;
    WindowRecord* record = FindRecord(context->window);
    return record ? &record->surface : nullptr;
}

HDC NewContext(HWND window)
{
    auto* context = new DeviceContext;
    context->window = window;
    Contexts().insert(context);
    return reinterpret_cast<HDC>(context);
}

// An unknown or already deleted handle is ignored.
void DeleteContext(HDC dc)
{
    DeviceContext* context = ContextFrom(dc);
    if (context == nullptr)
        return;
    Contexts().erase(context);
    delete context;
}

// COLORREF keeps red in the low byte and the surface keeps it in bits 16 to 23, so red and blue
// trade places: RGB(255, 128, 0) is 0x000080FF and becomes 0xFFFF8000. Alpha is always full.
uint32_t ToArgb(COLORREF color)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
           (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

// Right and bottom are exclusive. Areas that do not meet intersect to one with left >= right or
// top >= bottom, which the drawing loops treat as empty.
struct Clip {
    int left, top, right, bottom;
};

Clip Intersect(const Clip& a, const Clip& b)
{
    return Clip{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

void FillArea(Surface& surface, Clip area, uint32_t argb)
{
    // Cutting to the surface first keeps the row index within the pixels. Only an empty width
    // needs the early return, since std::fill wants an ordered range; an empty height just skips
    // the loop.
    area = Intersect(area, Clip{0, 0, surface.width, surface.height});
    if (area.left >= area.right)
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = &surface.pixels[static_cast<size_t>(y) * surface.width];
        std::fill(row + area.left, row + area.right, argb);
    }
}

// Mixes the three colour bytes by a coverage of 0 to 255, where 0 keeps under and 255 gives over;
// adding 127 rounds to the nearest value. White over black at coverage 128 gives (0 * 127 + 255 *
// 128 + 127) / 255 = 128.
uint32_t Blend(uint32_t under, uint32_t over, unsigned coverage)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned a = (under >> shift) & 0xFF;
        unsigned b = (over >> shift) & 0xFF;
        result |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

int TextWidth(const std::string& text)
{
    int width = 0;
    // Unsigned, because where char is signed a byte from 0x80 up would index before the start of
    // the glyph table.
    for (unsigned char c : text)
        width += kGdiFontGlyphs[c].advance;
    return width;
}

// One line with its top left at x, y, clipped.
void DrawLine(Surface& surface, DeviceContext& context, int x, int y, const std::string& text, Clip clip)
{
    clip = Intersect(clip, Clip{0, 0, surface.width, surface.height});
    // The background goes down before any glyph, as wide as the summed advances and one line high,
    // so that the glyphs blend over it.
    if (context.backMode == OPAQUE)
        FillArea(surface, Intersect(clip, Clip{x, y, x + TextWidth(text), y + kGdiFontHeight}),
                 ToArgb(context.backColor));
    uint32_t color = ToArgb(context.textColor);
    int baseline = y + kGdiFontAscent;
    for (unsigned char c : text) {
        const GdiFontGlyph& glyph = kGdiFontGlyphs[c];
        int left = x + glyph.left;
        // A glyph's top counts upward from the baseline while rows count downward: with y 10, an
        // ascent of 12 and a top of 9, the mask starts at row 13.
        int top = baseline - glyph.top;
        for (int gy = 0; gy < glyph.height; ++gy) {
            int py = top + gy;
            if (py < clip.top || py >= clip.bottom)
                continue;
            const uint8_t* mask = &kGdiFontCoverage[glyph.offset + static_cast<size_t>(gy) * glyph.width];
            uint32_t* row = &surface.pixels[static_cast<size_t>(py) * surface.width];
            for (int gx = 0; gx < glyph.width; ++gx) {
                int px = left + gx;
                if (px < clip.left || px >= clip.right || mask[gx] == 0)
                    continue;
                row[px] = Blend(row[px], color, mask[gx]);
            }
        }
        x += glyph.advance;
    }
}

// '&' marks the next character as a prefix: it is dropped, "&&" stays "&".
std::string StripPrefixes(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the mark and then appending the next character unchecked is what keeps one '&'
        // of a pair: "A&&B &C" gives "A&B C". A lone '&' at the very end is dropped.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        result += text[i];
    }
    return result;
}

// Returns at least one line, even for empty text. With DT_SINGLELINE the line breaks are removed,
// not turned into spaces, so two lines "a" and "b" become "ab".
std::vector<std::string> SplitLines(const std::string& text, UINT format, int width)
{
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        std::string line;
        for (char c : text) {
            if (c != '\n' && c != '\r')
                line += c;
        }
        lines.push_back(line);
        return lines;
    }
    std::string line;
    // Runs one step past the end to store the last line, so text that ends in a newline gives an
    // empty line after it.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (text[i] != '\r') {
            line += text[i];
        }
    }
    if (!(format & DT_WORDBREAK))
        return lines;
    // Break between words where a line is wider than the rectangle.
    std::vector<std::string> wrapped;
    for (const std::string& full : lines) {
        std::string current;
        size_t start = 0;
        while (start <= full.size()) {
            size_t end = full.find(' ', start);
            if (end == std::string::npos)
                end = full.size();
            std::string word = full.substr(start, end - start);
            std::string candidate = current.empty() ? word : current + " " + word;
            // A word moves to a new line only if the current one already holds something, so a
            // word wider than the rectangle stays whole on a line of its own. At width 50, two
            // words of 30 pixels each give two lines.
            if (!current.empty() && TextWidth(candidate) > width) {
                wrapped.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            start = end + 1;
        }
        wrapped.push_back(current);
    }
    return wrapped;
}

void ShowWindowSurface(HWND window)
{
    if (WindowRecord* record = FindRecord(window)) {
        // What GDI painted is newer than any frame drawn at another size.
        record->surface.showFrame = false;
        ShowSurface(*record);
    }
}

} // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || paint == nullptr)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    HDC dc = NewContext(window);
    // Both flags are cleared before WM_ERASEBKGND is sent, so an InvalidateRect made by the
    // handler stays in force for the next paint.
    record->invalid = false;
    bool erase = record->erasePending;
    record->erasePending = false;
    paint->hdc = dc;
    paint->rcPaint = RECT{0, 0, record->surface.width, record->surface.height};
    // The handler gets the context in wParam and can draw the background with it. A result of 0
    // means it did not erase, and fErase passes that on to the caller.
    if (erase)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint == nullptr || ContextFrom(paint->hdc) == nullptr)
        return FALSE;
    DeleteContext(paint->hdc);
    ShowWindowSurface(window);
    return TRUE;
}

HDC GetDC(HWND window)
{
    if (FindRecord(window) == nullptr)
        return nullptr;
    return NewContext(window);
}

int ReleaseDC(HWND window, HDC dc)
{
    DeviceContext* context = ContextFrom(dc);
    if (context == nullptr)
        return 0;
    // Read before the context is deleted. The surface shown is that of the context's own window,
    // whatever window was passed.
    HWND painted = context->window;
    DeleteContext(dc);
    ShowWindowSurface(painted);
    return 1;
}

// The rectangle is ignored: the whole window becomes invalid, and a null window marks all of them.
// A pending erase survives later calls with FALSE, until BeginPaint or ValidateRect clears it.
BOOL InvalidateRect(HWND window, const RECT*, BOOL erase)
{
    if (window == nullptr) {
        for (WindowRecord* record : AllWindows()) {
            record->invalid = true;
            record->erasePending = record->erasePending || erase;
        }
        return TRUE;
    }
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    record->invalid = true;
    record->erasePending = record->erasePending || erase;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    if (window == nullptr)
        return FALSE;
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    record->invalid = false;
    record->erasePending = false;
    return TRUE;
}

HGDIOBJ GetStockObject(int object)
{
    switch (object) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        return &g_stockObjects[object];
    case SYSTEM_FONT:
        return &g_stockObjects[6];
    case DEFAULT_GUI_FONT:
        return &g_stockObjects[7];
    default:
        return nullptr;
    }
}

// The caller owns the brush until DeleteObject; being in the set is what makes ObjectFrom accept
// it.
HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* brush = new GdiObject{ObjectKind::Brush, color & 0x00FFFFFFu};
    CreatedObjects().insert(brush);
    return reinterpret_cast<HBRUSH>(brush);
}

// Stock objects are not in the set, so they are refused and not freed.
BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* gdiObject = static_cast<GdiObject*>(object);
    if (CreatedObjects().erase(gdiObject) == 0)
        return FALSE;
    // A context that still holds it falls back to the stock object.
    for (DeviceContext* context : Contexts()) {
        // Created objects are all brushes, so a context's font needs no such fallback.
        if (context->brush == gdiObject)
            context->brush = &g_stockObjects[WHITE_BRUSH];
    }
    delete gdiObject;
    return TRUE;
}

// The object's kind picks the slot, and the former occupant is returned so that the caller can put
// it back.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = ContextFrom(dc);
    GdiObject* gdiObject = ObjectFrom(object);
    if (context == nullptr || gdiObject == nullptr)
        return nullptr;
    GdiObject* previous;
    if (gdiObject->kind == ObjectKind::Font) {
        previous = context->font;
        context->font = gdiObject;
    } else {
        previous = context->brush;
        context->brush = gdiObject;
    }
    return previous;
}

// The right and bottom edges are not painted. A null brush counts as success, while a font passed
// as a brush gives 0.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* context = ContextFrom(dc);
    GdiObject* object = ObjectFrom(reinterpret_cast<HGDIOBJ>(brush));
    Surface* surface = SurfaceOf(context);
    if (surface == nullptr || rect == nullptr || object == nullptr || object->kind == ObjectKind::Font)
        return 0;
    if (object->kind == ObjectKind::Brush)
        FillArea(*surface, Clip{rect->left, rect->top, rect->right, rect->bottom}, ToArgb(object->color));
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContext* context = ContextFrom(dc);
    // Differs from every RGB value, whose top byte is 0.
    if (context == nullptr)
        return 0xFFFFFFFFu;
    COLORREF previous = context->textColor;
    context->textColor = color;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContext* context = ContextFrom(dc);
    if (context == nullptr)
        return 0xFFFFFFFFu;
    COLORREF previous = context->backColor;
    context->backColor = color;
    return previous;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* context = ContextFrom(dc);
    // 0 can stand for failure because TRANSPARENT is 1 and OPAQUE is 2.
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = context->backMode;
    context->backMode = mode;
    return previous;
}

int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format)
{
    DeviceContext* context = ContextFrom(dc);
    if (context == nullptr || text == nullptr || rect == nullptr)
        return 0;
    // A negative length means the text runs to its NUL. Otherwise length is an upper bound, and an
    // earlier NUL still ends the text.
    std::string content =
        length < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<size_t>(length)));
    // Must come before splitting and measuring, or the dropped marks would widen the lines and
    // shift the breaks.
    if (!(format & DT_NOPREFIX))
        content = StripPrefixes(content);
    int rectWidth = rect->right - rect->left;
    int rectHeight = rect->bottom - rect->top;
    std::vector<std::string> lines = SplitLines(content, format, rectWidth);
    int total = static_cast<int>(lines.size()) * kGdiFontHeight;
    // Measuring returns before a surface is needed, so it works even when the window is gone. The
    // rectangle's incoming width still decides the breaks under DT_WORDBREAK, and is then replaced
    // by that of the widest line.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, TextWidth(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    Surface* surface = SurfaceOf(context);
    if (surface == nullptr)
        return 0;
    int y = rect->top;
    // Vertical alignment applies to a single line only; other text starts at the top. In a
    // rectangle from 10 to 50 with a line height of 16, DT_VCENTER gives 10 + (40 - 16) / 2 = 22.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rectHeight - kGdiFontHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - kGdiFontHeight;
    }
    // DT_NOCLIP lifts only the rectangle's limit: DrawLine still cuts to the surface.
    Clip clip = (format & DT_NOCLIP) ? Clip{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}
                                     : Clip{rect->left, rect->top, rect->right, rect->bottom};
    for (const std::string& line : lines) {
        int width = TextWidth(line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        DrawLine(*surface, *context, x, y, line, clip);
        y += kGdiFontHeight;
    }
    return total;
}

// Draws the text as it stands, with no prefixes or line breaks handled, so a newline byte is
// looked up as a glyph like any other.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    DeviceContext* context = ContextFrom(dc);
    Surface* surface = SurfaceOf(context);
    if (surface == nullptr || text == nullptr || length < 0)
        return FALSE;
    std::string line(text, strnlen(text, static_cast<size_t>(length)));
    DrawLine(*surface, *context, x, y, line, Clip{0, 0, surface->width, surface->height});
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size)
{
    if (ContextFrom(dc) == nullptr || text == nullptr || length < 0 || size == nullptr)
        return FALSE;
    size->cx = TextWidth(std::string(text, strnlen(text, static_cast<size_t>(length))));
    size->cy = kGdiFontHeight;
    return TRUE;
}

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR)
{
    return nullptr;
}

HDC CreateCompatibleDC(HDC)
{
    return nullptr;
}

BOOL DeleteDC(HDC)
{
    return FALSE;
}

int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContext* context = ContextFrom(dc);
    if (context == nullptr || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    int previous = context->stretchMode;
    context->stretchMode = mode;
    return previous;
}

BOOL StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD)
{
    return FALSE;
}
