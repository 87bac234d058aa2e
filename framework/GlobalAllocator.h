/// @file
/// Allocator for containers shared with the plug-in libraries. Their nodes
/// come from the global heap so that the program and every library can insert
/// and erase entries of the same container, whichever run-time heap each has.
#pragma once

#include <cstddef>
#include <exception>

/// Node memory from the global heap (GMEM_FIXED); null when none is left.
void* GlobalNodeAlloc(size_t bytes);
void GlobalNodeFree(void* node);

/// Allocator on the process's global heap, for containers shared with the plug-in libraries so that a node allocated by
/// one library can be freed by another. Stateless; the container owns what it allocates.
template <class T>
struct GlobalAllocator {
    using value_type = T;

    GlobalAllocator() noexcept = default;
    template <class U>
    GlobalAllocator(const GlobalAllocator<U>&) noexcept
    {}

    T* allocate(size_t count)
    {
        void* node = GlobalNodeAlloc(count * sizeof(T));
        if (node == nullptr)
            std::terminate(); // out of memory in a container: nothing sane to go on with
        return static_cast<T*>(node);
    }
    void deallocate(T* node, size_t) noexcept { GlobalNodeFree(node); }

    template <class U>
    bool operator==(const GlobalAllocator<U>&) const noexcept
    {
        return true;
    }
};
