/// @file
/// The records of the framework's event channels.
#pragma once

#include <cstdint>
#include <string>

class Component;

// Application events, dispatched on the application-event source.
/// An application event (a plug-in switched, the window resized, a console line) as dispatched on the application's
/// AppEvents() source; the sender owns the record for the length of the dispatch.
struct AppEvent {
    int32_t kind; ///< 1 renderer, 2 sound, 3 input switched; 4 window resized; 6 console line
    int32_t a;
    int32_t b;
    std::string text;
};

enum AppEventKind : int32_t {
    kAppRendererSwitched = 1,
    kAppSoundSwitched = 2,
    kAppInputSwitched = 3,
    kAppWindowResized = 4,
    kAppConsoleLine = 6,
};

// Window events, dispatched on the window-event source.
/// A window event (the drawing surface's size, the window's size) as dispatched on the application's WindowEvents()
/// source; a fixed 16-byte record owned by the sender.
struct WindowEvent {
    int32_t kind; ///< 1 drawing surface size (a width, b height); 3 window size changed
    int32_t a;
    int32_t b;
    int32_t c;
};
static_assert(sizeof(WindowEvent) == 16, "WindowEvent is a 16-byte record");

enum WindowEventKind : int32_t {
    kWindowSurfaceSize = 1,
    kWindowSizeChanged = 3,
};

// A record of the global event queue. The parameters may carry pointers (a
// state, a listener), so they are pointer-sized; their meaning belongs to
// the event.
/// An event of the global queue (its name's registered id), with its pointer-sized parameters and text. The queue
/// copies what is posted and owns its copies until every listener has seen them.
struct Event {
    int32_t id;
    intptr_t p1;
    intptr_t p2;
    intptr_t p3;
    intptr_t p4;
    std::string text;
};

// A notification that a GUI component sends to its listeners and callbacks;
// the application listens for them too. Parameters are pointer-sized: the
// focus notifications carry components.
/// A notification from a GUI component to its parent and on to the application's top state (code, id, parameters,
/// sender). The sender stays owned by its GUI tree; the record lives for the length of the dispatch.
struct GuiNotification {
    int32_t code = 0;
    int32_t id = 0;
    intptr_t p1 = 0;
    intptr_t p2 = 0;
    intptr_t p3 = 0;
    intptr_t p4 = 0;
    Component* sender = nullptr;
};
