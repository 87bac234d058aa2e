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
/// it. A frame of another size resizes the surface. False for a handle that is
/// not a window or a bad frame.
bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchPixels);
/// Full screen on the current display (desktop resolution) or back.
bool SetWindowFullscreen(HWND window, bool fullscreen);
bool IsWindowFullscreen(HWND window);
/// Maps a position in window pixels (client pixels; as SDL reports pointer
/// positions on Linux) to
/// surface pixels through the letterbox. The result is clamped to the
/// surface; returns whether the position lies on the picture.
bool WindowToSurface(HWND window, int windowX, int windowY, int* surfaceX, int* surfaceY);
#ifndef _WIN32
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
