/// @file
/// Synchronous dispatcher of records of type E to a list of listeners.
/// Listeners may be added and removed while a dispatch runs: the change is
/// recorded and applied when the outermost dispatch ends. Listeners are known
/// by identity and not owned.
#pragma once

#include "framework/IListener.h"

#include <algorithm>
#include <vector>

/// Synchronous dispatcher of records of type E to a list of listeners, which may be added and removed during a
/// dispatch. Listeners are known by identity and not owned: each removes itself before it goes away.
template <class E>
class EventSource {
public:
    using Listener = IListener<E>;

    virtual ~EventSource() = default;

    void AddListener(Listener* listener)
    {
        if (listener == nullptr)
            return;
        if (m_depth > 0) {
            // Adding back one removed in this dispatch cancels the removal.
            if (Erase(m_pendingRemovals, listener)) {
                m_changed = true;
                return;
            }
            if (Contains(m_listeners, listener) || Contains(m_pendingAdditions, listener))
                return;
            m_pendingAdditions.push_back(listener);
            m_changed = true;
            return;
        }
        if (!Contains(m_listeners, listener))
            m_listeners.push_back(listener);
    }

    void RemoveListener(Listener* listener)
    {
        if (m_depth > 0) {
            // One added in this dispatch is simply not added.
            if (Erase(m_pendingAdditions, listener)) {
                m_changed = true;
                return;
            }
            if (!Contains(m_listeners, listener) || Contains(m_pendingRemovals, listener))
                return;
            m_pendingRemovals.push_back(listener);
            m_changed = true;
            return;
        }
        Erase(m_listeners, listener);
    }

    /// Delivers event to every listener in order; true if any handled it. A
    /// listener removed during the dispatch gets nothing more from it, one
    /// added during the dispatch gets nothing of it.
    bool Dispatch(const E* event)
    {
        ++m_depth;
        bool handled = false;
        // The list itself does not change while m_depth > 0.
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            Listener* listener = m_listeners[i];
            if (!m_pendingRemovals.empty() && Contains(m_pendingRemovals, listener))
                continue;
            if (listener->OnEvent(event))
                handled = true;
        }
        --m_depth;
        if (m_depth == 0 && m_changed)
            ApplyPendingChanges();
        return handled;
    }

    bool Dispatch(const E& event) { return Dispatch(&event); }

    /// Drains the queued records of every listener; the source counts as
    /// dispatching meanwhile, so listener changes stay pending until the end.
    void DrainListenerQueues()
    {
        ++m_depth;
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            Listener* listener = m_listeners[i];
            if (!m_pendingRemovals.empty() && Contains(m_pendingRemovals, listener))
                continue;
            listener->DrainQueue();
        }
        --m_depth;
        if (m_depth == 0 && m_changed)
            ApplyPendingChanges();
    }

    bool HasListener(const Listener* listener) const
    {
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }
    const std::vector<Listener*>& Listeners() const { return m_listeners; }
    size_t ListenerCount() const { return m_listeners.size(); }
    bool IsDispatching() const { return m_depth > 0; }

private:
    static bool Contains(const std::vector<Listener*>& list, const Listener* listener)
    {
        return std::find(list.begin(), list.end(), listener) != list.end();
    }
    static bool Erase(std::vector<Listener*>& list, const Listener* listener)
    {
        auto end = std::remove(list.begin(), list.end(), listener);
        bool found = end != list.end();
        list.erase(end, list.end());
        return found;
    }

    void ApplyPendingChanges()
    {
        for (Listener* listener : m_pendingAdditions)
            if (!Contains(m_listeners, listener))
                m_listeners.push_back(listener);
        m_pendingAdditions.clear();
        for (Listener* listener : m_pendingRemovals)
            Erase(m_listeners, listener);
        m_pendingRemovals.clear();
        m_changed = false;
    }

    std::vector<Listener*> m_listeners;
    std::vector<Listener*> m_pendingAdditions;
    std::vector<Listener*> m_pendingRemovals;
    bool m_changed = false;
    int m_depth = 0;
};
