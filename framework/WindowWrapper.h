// Binding of window objects to windows. An object announces itself, then
// creates its window; the CBT hook catches the creation, records the pair
// (window, object) and subclasses the window with one common procedure that
// hands every message to the object's WindowProc. The announcement slot and
// the pair table are found through the environment variable
// "QNCWnd-CreatingWnd" and the named mapping "QN_CWND_HELPER_<pid in hex>",
// so every copy of this code in the process shares them.
#pragma once

#include "platform/Win32Window.h"

/// Window object: binds an object to the window it creates, so that the window's messages reach the object's
/// WindowProc. The object owns its window and destroys it; the binding is shared by every copy of this code in the
/// process.
class QNCWnd {
public:
    QNCWnd();
    QNCWnd(const QNCWnd&) = delete;
    QNCWnd& operator=(const QNCWnd&) = delete;
    // Unbinds the window (messages then go to DefWindowProcA); the window
    // itself stays.
    virtual ~QNCWnd();

    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    virtual void Reserved18() {}
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    // 21. Every message of the bound window. By default it goes to the
    // window's procedure from before the binding, or DefWindowProcA.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Announces this object as the one whose window is created next on this
    // thread.
    void AnnounceCreation();
    // Announces this object and creates its window; the hook binds them.
    // Null when the window could not be created (the announcement is then
    // withdrawn).
    HWND Create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu, HINSTANCE instance);

    HWND GetWindow() const { return m_window; }
    const MSG& CurrentMessage() const { return m_currentMessage; }
    const MSG& PreviousMessage() const { return m_previousMessage; }
    WNDPROC OldWindowProc() const { return m_oldWindowProc; }

    // The window procedure every bound window is subclassed with.
    static LRESULT CALLBACK CommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend LRESULT CALLBACK QNCWndCreationHook(int code, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    MSG m_currentMessage = {};
    MSG m_previousMessage = {};
    WNDPROC m_oldWindowProc = nullptr;
};

// One pair of the table, allocated from the process heap so that any copy of
// this code may free it.
/// One binding of a window to its window object in the process-wide pair table.
struct QNCWndPair {
    QNCWndPair* previous;
    QNCWndPair* next;
    HWND window;
    QNCWnd* object;
};

/// The process-wide table of window bindings, kept in a named mapping so that every library of the process shares it.
struct QNCWndPairTable {
    QNCWndPair* first;
    QNCWndPair* last;
};

// The process's pair table, found or published through the named mapping;
// null when neither works.
QNCWndPairTable* FindPairTable();
// Binds window to object: replaces the object of an existing pair or appends
// a new one.
void AddPair(HWND window, QNCWnd* object);
// The object bound to window, or null.
QNCWnd* FindPairObject(HWND window);

// The CBT hook the static start-up installs.
LRESULT CALLBACK QNCWndCreationHook(int code, WPARAM wParam, LPARAM lParam);
