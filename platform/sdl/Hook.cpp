/*
 * Runs a chain of CBT hooks, kept newest first. Installing a hook makes DispatchCbt the
 * dispatcher, which calls the first procedure; a later one runs only when the one before it calls
 * CallNextHookEx. The handle is the entry's address, and it is searched for in the chain before it
 * is used.
 */
#include "platform/Win32Hook.h"

#include <algorithm>
#include <vector>

namespace {

struct InstalledHook {
    HOOKPROC procedure;
};

// Newest first, the order in which the chain runs.
std::vector<InstalledHook*>& Chain()
{
    static auto* chain = new std::vector<InstalledHook*>();
    return *chain;
}

LRESULT RunFrom(size_t index, int code, WPARAM wParam, LPARAM lParam)
{
    if (index >= Chain().size())
        return 0;
    return Chain()[index]->procedure(code, wParam, lParam);
}

LRESULT DispatchCbt(int code, WPARAM wParam, LPARAM lParam)
{
    return RunFrom(0, code, wParam, lParam);
}

} // namespace

HHOOK SetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD threadId)
{
    if (kind != WH_CBT || procedure == nullptr)
        return nullptr;
    auto* hook = new InstalledHook{procedure};
    Chain().insert(Chain().begin(), hook);
    SetCbtHookDispatcher(DispatchCbt);
    return reinterpret_cast<HHOOK>(hook);
}

BOOL UnhookWindowsHookEx(HHOOK handle)
{
    auto* hook = reinterpret_cast<InstalledHook*>(handle);
    auto it = std::find(Chain().begin(), Chain().end(), hook);
    if (it == Chain().end())
        return FALSE;
    Chain().erase(it);
    delete hook;
    if (Chain().empty())
        SetCbtHookDispatcher(nullptr);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK handle, int code, WPARAM wParam, LPARAM lParam)
{
    auto* hook = reinterpret_cast<InstalledHook*>(handle);
    auto it = std::find(Chain().begin(), Chain().end(), hook);
    if (it == Chain().end())
        return 0;
    // With B installed after A the chain is B, A: B at 0 passes on to 1, and A passes on to 2,
    // which is past the end and gives 0.
    return RunFrom(static_cast<size_t>(it - Chain().begin()) + 1, code, wParam, lParam);
}
