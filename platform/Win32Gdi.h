// GDI painting of the platform layer. A device context of a window paints
// into the window's presentation surface (platform/Presentation.h) in client
// (= surface) coordinates; the surface is shown when the context is given
// back (EndPaint, ReleaseDC). Text uses one built-in bitmap font, whatever
// font is selected. Defaults of a new context: black text, white opaque
// background, no clipping besides the surface.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// DrawTextA formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define SRCCOPY 0x00CC0020

// Painting a window: BeginPaint validates it (and sends WM_ERASEBKGND when
// the invalidation asked for erasing); EndPaint shows the surface.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Marks the window (every window for null) as needing WM_PAINT.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);

HGDIOBJ GetStockObject(int object);
HBRUSH CreateSolidBrush(COLORREF color);
// Deletes a created object; stock objects stay. FALSE for anything else.
BOOL DeleteObject(HGDIOBJ object);
// Returns the object of the same kind selected before (null on failure).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
// Draws text (length -1: up to the zero) in the rectangle. Lines break at
// '\n' unless DT_SINGLELINE; DT_VCENTER and DT_BOTTOM apply to single lines;
// '&' marks a prefix (and is not drawn) unless DT_NOPREFIX. DT_CALCRECT only
// measures: it sets the rectangle's right and bottom. Returns the height.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
// Draws text with its top left at x, y.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);

// Bitmaps: the program has no bitmap resources, so LoadBitmapA returns null
// and there is nothing to stretch.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop);
#endif // _WIN32
