/*
 * Until a renderer exists, this slows each update and paints the window itself; with a renderer or
 * an open console, painting falls to VarnekApp.
 */
#include "game/BootApp.h"

#include "platform/Win32Gdi.h"
#include "platform/Win32Time.h"

void BootApp::Update(float seconds)
{
    // Without a renderer nothing paces the loop; give the processor back.
    if (GetRenderer() == nullptr)
        Sleep(10);
}

LRESULT BootApp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && GetRenderer() == nullptr && !IsConsoleOpen()) {
        PAINTSTRUCT paint;
        // BeginPaint validates the update region; without this pair Windows would keep sending
        // WM_PAINT.
        BeginPaint(GetWindow(), &paint);
        EndPaint(GetWindow(), &paint);
        ShowLoadingScreen();
        return 0;
    }
    return VarnekApp::WindowProc(message, wParam, lParam);
}
