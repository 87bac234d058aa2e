/*
 * Ties a window to a QNCWnd object while the window is still being created. Create puts the object
 * in the announcement slot and calls CreateWindowExA; the creation hook runs inside that call,
 * empties the slot, adds the pair and swaps the window procedure. From then on CommonWindowProc
 * looks the object up for each message. Slot and table are reached through plain addresses, valid
 * only inside this process: one is published as decimal text, the other in a named mapping.
 */
#include "framework/WindowWrapper.h"

#include "framework/Log.h"
#include "platform/Win32Env.h"
#include "platform/Win32Error.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Hook.h"
#include "platform/Win32Mapping.h"
#include "platform/Win32Memory.h"
#include "platform/Win32Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCreatingVariable = "QNCWnd-CreatingWnd";
const char* const kHelperVariable = "QNCWnd-WNDHELPER";

// This copy's announcement slot; used when this copy publishes first.
QNCWnd* ownCreatingSlot = nullptr;
// The slot every copy shares, once looked up.
QNCWnd** sharedCreatingSlot = nullptr;

QNCWndPairTable ownPairTable = {nullptr, nullptr};
// Cached by the first successful FindPairTable; it points at ownPairTable or at the table of
// whichever copy published first.
QNCWndPairTable* knownPairTable = nullptr;
HANDLE openedMapping = nullptr;  // read handle, kept open while the table is in use
HANDLE createdMapping = nullptr; // set when this copy created the mapping
HHOOK creationHook = nullptr;

// The shared announcement slot: read back from the variable, or this copy's
// own slot published in it.
QNCWnd** CreatingSlot()
{
    if (sharedCreatingSlot != nullptr)
        return sharedCreatingSlot;
    char text[32];
    DWORD length = GetEnvironmentVariableA(kCreatingVariable, text, sizeof text);
    // When the buffer is too small the call returns the size it needs, so a length of 32 or more
    // means text holds no usable value.
    if (length > 0 && length < sizeof text) {
        errno = 0;
        char* end = nullptr;
        unsigned long long address = std::strtoull(text, &end, 10);
        // Accepts only a complete, non-zero decimal number: "123x" stops at the x and is refused,
        // as is a value that overflows and sets errno.
        if (errno == 0 && end != text && *end == 0 && address != 0) {
            sharedCreatingSlot = reinterpret_cast<QNCWnd**>(static_cast<uintptr_t>(address));
            return sharedCreatingSlot;
        }
        LogWarning("QNCWnd: ignoring the unreadable %s=%s", kCreatingVariable, text);
    }
    std::snprintf(text, sizeof text, "%llu",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&ownCreatingSlot)));
    SetEnvironmentVariableA(kCreatingVariable, text);
    sharedCreatingSlot = &ownCreatingSlot;
    return sharedCreatingSlot;
}

void MappingName(char* name, size_t size)
{
    // The process id keeps processes apart: id 4660 gives QN_CWND_HELPER_1234.
    std::snprintf(name, size, "QN_CWND_HELPER_%0x", static_cast<unsigned>(GetCurrentProcessId()));
}

// Linear search from the oldest pair; a null table counts as empty, so callers may pass
// FindPairTable's result unchecked.
QNCWndPair* FindPair(QNCWndPairTable* table, HWND window)
{
    for (QNCWndPair* pair = table != nullptr ? table->first : nullptr; pair != nullptr; pair = pair->next)
        if (pair->window == window)
            return pair;
    return nullptr;
}

// Installs the creation hook when the library is loaded and removes it, the
// mapping and the pairs this copy owns when it is unloaded.
struct WindowWrapperLifetime {
    WindowWrapperLifetime()
    {
        // A child process inherits its parent's environment, where a slot address would belong to
        // the parent's memory.
        SetEnvironmentVariableA(kCreatingVariable, nullptr);
        SetEnvironmentVariableA(kHelperVariable, nullptr);
        // The hook covers only the thread that runs this start-up; windows created on other
        // threads do not pass through it.
        creationHook = SetWindowsHookExA(WH_CBT, QNCWndCreationHook, GetModuleHandleA(nullptr), GetCurrentThreadId());
    }
    ~WindowWrapperLifetime()
    {
        if (creationHook != nullptr)
            UnhookWindowsHookEx(creationHook);
        creationHook = nullptr;
        if (openedMapping != nullptr)
            CloseHandle(openedMapping);
        if (createdMapping != nullptr)
            CloseHandle(createdMapping);
        openedMapping = createdMapping = nullptr;
        knownPairTable = nullptr;
        // Only the list in this copy's own table is freed; pairs in another copy's table are left
        // to that copy.
        QNCWndPair* pair = ownPairTable.first;
        while (pair != nullptr) {
            QNCWndPair* next = pair->next;
            HeapFree(GetProcessHeap(), 0, pair);
            pair = next;
        }
        ownPairTable = {nullptr, nullptr};
        // The variable is removed only if it names this copy's slot, which is about to vanish;
        // another copy's slot stays published.
        if (sharedCreatingSlot == &ownCreatingSlot)
            SetEnvironmentVariableA(kCreatingVariable, nullptr);
        sharedCreatingSlot = nullptr;
    }
} lifetime;

} // namespace

// Normally settles in two rounds: the first finds no mapping, creates it and stores the address of
// ownPairTable; the second opens it and reads that address back like any other copy would.
// Failures are not cached, so a later call tries again.
QNCWndPairTable* FindPairTable()
{
    if (knownPairTable != nullptr)
        return knownPairTable;
    char name[64];
    MappingName(name, sizeof name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
        if (mapping == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
            // Planted by someone else: the address in it is theirs to choose.
            LogError("QNCWnd: the mapping %s is not this user's own; no pair table", name);
            return nullptr;
        }
        if (mapping != nullptr) {
            void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(QNCWndPairTable*));
            if (view == nullptr) {
                CloseHandle(mapping);
                return nullptr;
            }
            QNCWndPairTable* table = nullptr;
            // The mapping carries just the address, not the table, so the view can be unmapped
            // straight after the copy.
            std::memcpy(&table, view, sizeof table);
            UnmapViewOfFile(view);
            if (table == nullptr) {
                CloseHandle(mapping);
                return nullptr;
            }
            openedMapping = mapping;
            knownPairTable = table;
            return table;
        }
        // This copy has already created the mapping yet cannot open it; creating it once more
        // would not help.
        if (createdMapping != nullptr)
            return nullptr;
        // The mapping holds an address: pointer-sized on this platform.
        HANDLE created =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(QNCWndPairTable*), name);
        if (created == nullptr)
            return nullptr;
        // Another creator got in between the open and the create, so the handle refers to its
        // mapping and must not be overwritten with this table's address.
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(created);
            return nullptr;
        }
        createdMapping = created;
        ownPairTable = {nullptr, nullptr};
        HANDLE writer = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
        void* view =
            writer != nullptr ? MapViewOfFile(writer, FILE_MAP_WRITE, 0, 0, sizeof(QNCWndPairTable*)) : nullptr;
        // Without a view the new mapping keeps its initial zeros, and the next round reads a null
        // address and gives up.
        if (view != nullptr) {
            QNCWndPairTable* table = &ownPairTable;
            std::memcpy(view, &table, sizeof table);
            UnmapViewOfFile(view);
        }
        if (writer != nullptr)
            CloseHandle(writer);
    }
    return nullptr;
}

void AddPair(HWND window, QNCWnd* object)
{
    QNCWndPairTable* table = FindPairTable();
    if (table == nullptr) {
        LogError("QNCWnd: no pair table, window not bound");
        return;
    }
    // Pairs are not removed when a window goes away, so a handle value that Windows reuses finds
    // its old pair here. This also keeps one pair per window.
    if (QNCWndPair* pair = FindPair(table, window)) {
        pair->object = object;
        return;
    }
    auto* pair = static_cast<QNCWndPair*>(HeapAlloc(GetProcessHeap(), 0, sizeof(QNCWndPair)));
    if (pair == nullptr) {
        LogError("QNCWnd: out of memory, window not bound");
        return;
    }
    *pair = {table->last, nullptr, window, object};
    // In an empty table the new pair becomes both first and last.
    if (table->last != nullptr)
        table->last->next = pair;
    else
        table->first = pair;
    table->last = pair;
}

QNCWnd* FindPairObject(HWND window)
{
    QNCWndPair* pair = FindPair(FindPairTable(), window);
    return pair != nullptr ? pair->object : nullptr;
}

LRESULT CALLBACK QNCWndCreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        QNCWnd** slot = CreatingSlot();
        QNCWnd* object = *slot;
        // The slot is emptied before the binding work, so one announcement binds one window, and
        // windows created later, such as children, are not taken for it.
        if (object != nullptr) {
            *slot = nullptr;
            HWND window = reinterpret_cast<HWND>(wParam);
            if (object->m_window != nullptr)
                Log("OVERRIDE HWND!!!!\n");
            object->m_window = window;
            // The pair goes in before the procedure is swapped, so CommonWindowProc can find the
            // object from the first message it receives.
            AddPair(window, object);
            auto common = reinterpret_cast<LONG_PTR>(&QNCWnd::CommonWindowProc);
            LONG_PTR current = GetWindowLongPtrA(window, GWLP_WNDPROC);
            // Saving CommonWindowProc as the old procedure would make WindowProc call back into it
            // without end.
            if (current != common) {
                object->m_oldWindowProc = reinterpret_cast<WNDPROC>(current);
                SetWindowLongPtrA(window, GWLP_WNDPROC, common);
            }
        }
    }
    return CallNextHookEx(creationHook, code, wParam, lParam);
}

QNCWnd::QNCWnd() = default;

QNCWnd::~QNCWnd()
{
    // An object destroyed while still announced must leave the slot, or the next window created
    // would be bound to freed memory.
    QNCWnd** slot = CreatingSlot();
    if (*slot == this)
        *slot = nullptr;
    // Windows that outlive their object (also ones it was bound to before)
    // must not reach it any more.
    if (knownPairTable != nullptr)
        for (QNCWndPair* pair = knownPairTable->first; pair != nullptr; pair = pair->next)
            if (pair->object == this)
                pair->object = nullptr;
}

LRESULT QNCWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_oldWindowProc != nullptr)
        return CallWindowProcA(m_oldWindowProc, m_window, message, wParam, lParam);
    return DefWindowProcA(m_window, message, wParam, lParam);
}

void QNCWnd::AnnounceCreation()
{
    *CreatingSlot() = this;
}

HWND QNCWnd::Create(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU menu, HINSTANCE instance)
{
    AnnounceCreation();
    HWND window =
        CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance, nullptr);
    // After a successful binding the hook has already emptied the slot; it still holds this object
    // if creation failed before the hook ran. Another object's announcement is left alone.
    QNCWnd** slot = CreatingSlot();
    if (*slot == this)
        *slot = nullptr;
    return window;
}

LRESULT CALLBACK QNCWnd::CommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    QNCWnd* object = FindPairObject(window);
    if (object == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    // An object bound again to a newer window gets no messages from the earlier one; those return
    // 0.
    if (object->m_window == window) {
        object->m_currentMessage.hwnd = window;
        object->m_currentMessage.message = message;
        object->m_currentMessage.wParam = wParam;
        object->m_currentMessage.lParam = lParam;
        result = object->WindowProc(message, wParam, lParam);
    }
    // The object may have been destroyed by its own WindowProc.
    if (FindPairObject(window) == object)
        object->m_previousMessage = object->m_currentMessage;
    return result;
}
