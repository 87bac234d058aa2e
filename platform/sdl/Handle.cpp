/*
 * Keeps the set of live kernel objects, so that a handle, which is the object's own address, can
 * be checked without reading through it. RegisterKernelObject adds an object, LookupKernelObject
 * finds it, and CloseHandle removes and deletes it. One mutex guards the set in all three.
 */
#include "platform/Win32Handle.h"

#include <mutex>
#include <unordered_set>

namespace {

std::mutex& HandleLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<KernelObject*>& LiveObjects()
{
    static auto* objects = new std::unordered_set<KernelObject*>();
    return *objects;
}

} // namespace

HANDLE RegisterKernelObject(KernelObject* object)
{
    if (object == nullptr)
        return INVALID_HANDLE_VALUE;
    std::lock_guard<std::mutex> guard(HandleLock());
    LiveObjects().insert(object);
    return static_cast<HANDLE>(object);
}

KernelObject* LookupKernelObject(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* object = static_cast<KernelObject*>(handle);
    std::lock_guard<std::mutex> guard(HandleLock());
    return LiveObjects().count(object) != 0 ? object : nullptr;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    auto* object = static_cast<KernelObject*>(handle);
    {
        std::lock_guard<std::mutex> guard(HandleLock());
        if (LiveObjects().erase(object) == 0)
            return FALSE;
    }
    // Deleted after the lock is released: the mutex is not recursive, so a destructor that closes
    // another handle would block on it. The erase above lets just one of two closing threads get
    // here.
    delete object;
    return TRUE;
}
