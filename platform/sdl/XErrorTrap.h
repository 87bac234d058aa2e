// Catches the X errors a piece of work causes on a window's display, instead
// of letting Xlib's default handler end the process. OpenGL start-up is
// such work: where the system's OpenGL cannot serve the display (no driver,
// an indirect context the server refuses), creating a context fails with an
// X error, which would otherwise print "X Error of failed request" and exit.
//
//   XErrorTrap trap(window);       // from here on, errors are caught
//   ... create the context ...
//   if (trap.Failed()) ...         // waits for the server, then says
//
// Only one trap at a time, on the thread that owns the display. Where the
// window does not live on X (the dummy driver, Windows) nothing is caught
// and Failed is false.
#pragma once

#include <string>

struct SDL_Window;

class XErrorTrap {
public:
    explicit XErrorTrap(SDL_Window* window);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether the work since the trap was set caused an X error; waits for
    // the server to answer every request made so far first.
    bool Failed();
    // The first error, as Xlib describes it; empty when there was none.
    const std::string& Error() const;

private:
    void* m_display = nullptr;
    void* m_previous = nullptr;
};
