// The objects a renderer hands out (textures, fonts, meshes) and owns until
// Shutdown. A pointer the program passes back is looked up here first, so a
// handle the renderer never made, or made before a Shutdown, draws nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class HandleTable {
public:
    T* Add(std::unique_ptr<T> object)
    {
        m_objects.push_back(std::move(object));
        return m_objects.back().get();
    }
    // The object `handed` points at (any base of it), or null when it is
    // not one of this table's.
    template <class Handle>
    T* Find(const Handle* handed) const
    {
        if (!handed)
            return nullptr;
        for (const auto& object : m_objects)
            if (static_cast<const Handle*>(object.get()) == handed)
                return object.get();
        return nullptr;
    }
    // Handles counted from 1 (0 is "none"): null for any other number.
    T* At(int handle) const
    {
        if (handle <= 0 || static_cast<size_t>(handle) > m_objects.size())
            return nullptr;
        return m_objects[handle - 1].get();
    }
    int LastHandle() const { return static_cast<int>(m_objects.size()); }
    size_t Size() const { return m_objects.size(); }
    void Clear() { m_objects.clear(); }
    void RemoveLast() { m_objects.pop_back(); }
    auto begin() const { return m_objects.begin(); }
    auto end() const { return m_objects.end(); }

private:
    std::vector<std::unique_ptr<T>> m_objects;
};
