/// @file
/// The presentation surface of a window: 32-bit ARGB pixels of the window's
/// client size at creation. On Linux it is shown in the window through an SDL
/// renderer and a streaming texture (a software renderer under the dummy video
/// driver), and GDI painting draws into it; on Windows frames go to the client
/// area through GDI (StretchDIBits). A renderer hands it finished frames. The
/// output keeps the surface's aspect ratio, letterboxed in black, whatever the
/// window's size or full-screen state.
#pragma once

#include "platform/SystemTypes.h"

#include <cstdint>
#include <vector>


/// Copies a finished frame (rows pitchPixels apart) into the surface and shows
/// it. False for a handle that is not a window or a bad frame. On Linux a
/// frame of another size (one drawn at the size GetPresentationSize gives) is
/// shown in the same letterbox while the surface keeps its size for GDI
/// painting, the client rectangle and pointer positions; on Windows it
/// resizes the surface.
bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchPixels);
/// The size in screen pixels of the surface's letterbox in the window now: a
/// frame of this size is shown without scaling. False for a handle that is
/// not a window.
bool GetPresentationSize(HWND window, int* width, int* height);
/// Full screen on the current display (desktop resolution) or back.
bool SetWindowFullscreen(HWND window, bool fullscreen);
bool IsWindowFullscreen(HWND window);
/// Maps a position in window pixels (client pixels; as SDL reports pointer
/// positions on Linux) to
/// surface pixels through the letterbox. The result is clamped to the
/// surface; returns whether the position lies on the picture.
bool WindowToSurface(HWND window, int windowX, int windowY, int* surfaceX, int* surfaceY);
#ifndef _WIN32
/// How frames reach the screen on Linux. Automatic takes the window's own
/// surface, scaled by the program, where SDL's accelerated renderer would be
/// a software OpenGL (or there is no graphics device), and the accelerated
/// renderer otherwise; the environment variable VARNEK_PRESENT (renderer,
/// software, surface) chooses too. It applies to windows created after it.
enum class PresentRoute {
    Automatic,
    Renderer,         ///< SDL's accelerated renderer, a streaming texture
    SoftwareRenderer, ///< SDL's software renderer, a streaming texture
    WindowSurface     ///< the window's surface, scaled by the program
};
void SetPresentRoute(PresentRoute route);
/// The route a window's frames take (never Automatic for a window).
PresentRoute WindowPresentRoute(HWND window);
/// Makes the window one OpenGL can draw in (SDL creates it anew for OpenGL
/// when it is not); frames presented later still show. False when SDL has
/// no OpenGL for it.
bool MakeWindowOpenGl(HWND window);
/// The SDL window behind a window, and back.
struct SDL_Window;
SDL_Window* GetSdlWindow(HWND window);
HWND GetWindowFromSdlId(uint32_t sdlWindowId);
#endif
/// Copies the surface's current pixels (what was painted or presented last).
bool ReadSurfacePixels(HWND window, std::vector<uint32_t>& pixels, int& width, int& height);
/// Waits for the display's refresh when presenting. On by default; the
/// environment variable VARNEK_VSYNC=0 turns it off.
void SetVsync(bool on);
bool IsVsyncEnabled();
