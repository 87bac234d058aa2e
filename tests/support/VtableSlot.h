// Slot numbers of virtual functions on the Itanium C++ ABI, for checking the
// plug-in tables: a pointer to a virtual member function holds 1 + the byte
// offset of its entry in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Index of the table entry f occupies, or -1 when f is not virtual.
template <class F>
long VtableIndex(F f)
{
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t), "Itanium member function pointer");
    uintptr_t raw[2];
    std::memcpy(raw, &f, sizeof raw);
    if ((raw[0] & 1) == 0)
        return -1;
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

// Slot number of f in a table whose slot 0 is a virtual destructor: the
// destructor takes two entries on this ABI but counts as one slot.
template <class F>
long SlotAfterDestructor(F f)
{
    long index = VtableIndex(f);
    return index < 2 ? -1 : index - 1;
}
