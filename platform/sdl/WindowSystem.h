// Internal to the platform layer: the record behind every window handle and
// the services the window, message queue, cursor, GDI, presentation and
// copy-data code share.
#pragma once

#include "platform/FrameScaler.h"
#include "platform/Presentation.h"
#include "platform/TextEncoding.h"
#include "platform/Win32Window.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform_detail {

// The pixels of a window's client area and what shows them. GDI paints
// `pixels`, the surface's own size; a frame handed over at another size
// (drawn at the screen's resolution) is kept in `frame` and shown in the
// same letterbox. Frames reach the screen through an SDL renderer and a
// streaming texture, or are scaled by the program into the window's own
// surface (no renderer at all).
struct Surface {
    PresentRoute route = PresentRoute::Automatic; // as decided at creation
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    bool showFrame = false; // the frame is newer than the painted pixels
    FrameScaler scaler;
    // The window surface whose bars are black (its pixels and size).
    void* barsDrawnFor = nullptr;
    int barsWidth = 0;
    int barsHeight = 0;
    double nextRefresh = 0; // seconds: when the next frame may show
};

struct WindowRecord {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HCURSOR classCursor = nullptr;
    HBRUSH background = nullptr;
    SDL_Window* sdlWindow = nullptr;
    uint32_t sdlId = 0;
    Surface surface;
    bool visible = false;
    bool invalid = false;
    bool erasePending = false;
    bool destroying = false;
    bool fullscreen = false;
    int listenFd = -1;
    std::string socketPath;
};

// The record of a live window of this process, or null.
WindowRecord* FindRecord(HWND window);
// Live windows in creation order.
std::vector<WindowRecord*> AllWindows();
// The window of this process first in creation order without a parent, or null.
HWND MainWindow();
// The live window SDL knows by this id, or null.
WindowRecord* RecordForSdlId(uint32_t id);
// The window that has the keyboard focus: activated by the window calls,
// following SDL's focus in the event translation.
extern HWND g_activeWindow;
// Starts SDL's video and event subsystems once; false when they cannot run.
bool StartVideo();
// Whether StartVideo has succeeded.
bool VideoStarted();

// Message queue (MessageQueue.cpp): PostMessageA reaches a window between
// these two calls; dropping also discards its waiting messages.
void AcceptMessagesFor(HWND window);
void DropMessagesFor(HWND window);

// Cursor (Cursor.cpp): applies ClipCursor's rectangle again after the
// windows changed.
void RefreshCursorClip();

// Presentation surface (Presentation.cpp).
void CreateSurface(WindowRecord& record, int width, int height);
void DestroySurface(WindowRecord& record);
// Where the surface lies in the window (window pixels).
SDL_Rect LetterboxInWindow(const WindowRecord& record);
// Uploads the pixels and shows them letterboxed.
void ShowSurface(WindowRecord& record);

// Copy-data channel to windows of other processes (CopyDataChannel.cpp).
void StartListening(WindowRecord& record);
void StopListening(WindowRecord& record);
// Handles the copy-data requests waiting on this process's listeners,
// waiting for the first one at most waitMilliseconds.
void ServeCopyData(int waitMilliseconds);
bool HasListeners();
// The socket of a live window of another process with this title (and this
// class, unless className is null), or "".
std::string FindPeerWindow(const char* className, const char* title);

enum class CopyDataOutcome {
    Answered,
    Failed,
    TimedOut
};
// Sends WM_COPYDATA to the window listening at path and waits for its answer,
// at most waitMilliseconds unless that is negative. A receiver that missed
// its time counts as hung until its late answer arrives; skipIfHung gives up
// on such a receiver at once (TimedOut).
CopyDataOutcome SendCopyData(const std::string& path, WPARAM wParam, const COPYDATASTRUCT* data, int waitMilliseconds,
                             bool skipIfHung, LRESULT* answer);

// Keys (KeyMap.cpp).
struct KeyCode {
    BYTE virtualKey;
    BYTE scanCode;
    bool extended;
};
KeyCode TranslateKey(const SDL_Keysym& key);
SDL_Scancode ScancodeForVirtualKey(int virtualKey);

} // namespace platform_detail
