// Kernel handles of the platform layer. Every object behind a HANDLE (an open
// file, a file mapping, ...) derives from KernelObject; CloseHandle works on
// all of them alike.
#pragma once

#include "platform/Win32Types.h"

#ifndef _WIN32

BOOL CloseHandle(HANDLE handle);

// For the platform's own sources: a handle is a registered KernelObject, so a
// stale or foreign value passed to CloseHandle or ReadFile fails instead of
// being dereferenced.
/// Base of every object behind a platform handle (open file, file mapping, ...), so that CloseHandle works on all
/// alike. The handle owns the object; CloseHandle destroys it.
class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Takes ownership of object and returns its handle.
HANDLE RegisterKernelObject(KernelObject* object);
// The object behind a handle, or null when the handle is not a live one.
KernelObject* LookupKernelObject(HANDLE handle);

template <typename T>
T* LookupKernelObjectAs(HANDLE handle)
{
    return dynamic_cast<T*>(LookupKernelObject(handle));
}
#endif // _WIN32
