/*
 * Swaps Xlib's error handler for a recording one while an object lives. The constructor waits for
 * older requests, clears g_failed and g_firstError, then installs CatchError, which fills those
 * two globals. Failed waits for the server before it reads them, and the destructor puts the
 * earlier handler back. Where SDL has no X11 driver or the Xlib header is absent, stubs report no
 * failure.
 */
#include "platform/sdl/XErrorTrap.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace {

// Xlib as SDL loaded it: the program does not link it itself.
struct XlibCalls {
    using Handler = int (*)(Display*, XErrorEvent*);
    Handler (*setErrorHandler)(Handler) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*getErrorText)(Display*, int, char*, int) = nullptr;
    bool loaded = false;
};

const XlibCalls& Xlib()
{
    static const XlibCalls calls = [] {
        XlibCalls c;
        // RTLD_NOLOAD gives a handle only when the library is already in the process; otherwise
        // loaded stays false and the trap does nothing.
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return c;
        c.setErrorHandler = reinterpret_cast<decltype(c.setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
        c.sync = reinterpret_cast<decltype(c.sync)>(dlsym(library, "XSync"));
        c.getErrorText = reinterpret_cast<decltype(c.getErrorText)>(dlsym(library, "XGetErrorText"));
        c.loaded = c.setErrorHandler && c.sync && c.getErrorText;
        // The handle stays open: Xlib is in the process as long as SDL's video.
        return c;
    }();
    return calls;
}

std::string g_firstError;
bool g_failed = false;

int CatchError(Display* display, XErrorEvent* event)
{
    // Only the first error's text is kept; later ones just leave g_failed set.
    if (!g_failed) {
        char text[256] = {};
        Xlib().getErrorText(display, event->error_code, text, sizeof text - 1);
        char line[400];
        std::snprintf(line, sizeof line, "%s (request %d.%d)", text, event->request_code, event->minor_code);
        g_firstError = line;
    }
    g_failed = true;
    return 0;
}

Display* WindowDisplay(SDL_Window* window)
{
    if (window == nullptr)
        return nullptr;
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before it fills the rest.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

} // namespace

XErrorTrap::XErrorTrap(SDL_Window* window)
{
    Display* display = WindowDisplay(window);
    // The display is tested first because Xlib() keeps its first lookup for good, so it should run
    // only once an X11 window exists.
    if (display == nullptr || !Xlib().loaded)
        return;
    // Errors of earlier requests are not this work's.
    Xlib().sync(display, False);
    g_failed = false;
    g_firstError.clear();
    m_display = display;
    m_previous = reinterpret_cast<void*>(Xlib().setErrorHandler(CatchError));
}

XErrorTrap::~XErrorTrap()
{
    if (m_display == nullptr)
        return;
    // Errors still on their way must arrive while CatchError is installed, or the previous handler
    // would get them.
    Xlib().sync(static_cast<Display*>(m_display), False);
    Xlib().setErrorHandler(reinterpret_cast<XlibCalls::Handler>(m_previous));
}

bool XErrorTrap::Failed()
{
    if (m_display == nullptr)
        return false;
    Xlib().sync(static_cast<Display*>(m_display), False);
    return g_failed;
}

// Does not wait for the server: call Failed first so that pending errors are in.
const std::string& XErrorTrap::Error() const
{
    static const std::string kNone;
    return m_display != nullptr ? g_firstError : kNone;
}

#else

XErrorTrap::XErrorTrap(SDL_Window*) {}
XErrorTrap::~XErrorTrap() = default;
bool XErrorTrap::Failed()
{
    return false;
}
const std::string& XErrorTrap::Error() const
{
    static const std::string kNone;
    return kNone;
}

#endif
