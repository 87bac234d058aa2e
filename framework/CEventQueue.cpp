/*
 * Delivers named events to listeners in passes, holding back changes made during a pass until its
 * end. RegisterEvent turns a name into a number, Post stores an event under that number, and
 * Dispatch hands the stored events out. The flag m_dispatching decides where Post, AddListener and
 * RemoveListener write: into the live lists, or into waiting ones that Dispatch merges afterwards.
 * The queue is also its own listener, so listener changes can be posted as events.
 */
#include "framework/CEventQueue.h"

#include "framework/Log.h"

#include <algorithm>

CEventQueue::CEventQueue()
{
    m_addListenerId = RegisterEvent("Queue.AddListener");
    m_removeListenerId = RegisterEvent("Queue.RemoveListener");
    // The queue is first in its own list, so it handles all events of a pass before later
    // listeners get one. A posted removal therefore also withholds events posted ahead of it in
    // that pass.
    AddListener(this);
}

CEventQueue::~CEventQueue()
{
    // Its own two names go first, so that the report below lists only those left by others.
    UnregisterEvent(m_addListenerId);
    UnregisterEvent(m_removeListenerId);
    if (!m_names.empty()) {
        Log("CEventQueue %d Events not unregistered!", static_cast<int>(m_names.size()));
        for (const auto& entry : m_names)
            Log("Event %s", entry.first.c_str());
    }
}

int32_t CEventQueue::RegisterEvent(const std::string& name)
{
    auto it = m_names.find(name);
    if (it != m_names.end())
        return it->second;
    // Counting up before use keeps 0 free as FindEvent's answer for an unknown name.
    int32_t id = ++m_lastId;
    m_names.emplace(name, id);
    return id;
}

bool CEventQueue::UnregisterEvent(int32_t id)
{
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if (it->second == id) {
            m_names.erase(it);
            return true;
        }
    }
    return false;
}

int32_t CEventQueue::FindEvent(const std::string& name) const
{
    auto it = m_names.find(name);
    return it == m_names.end() ? 0 : it->second;
}

void CEventQueue::Post(const std::string& name, const std::string& text, intptr_t p1, intptr_t p2, intptr_t p3,
                       intptr_t p4)
{
    auto it = m_names.find(name);
    if (it == m_names.end())
        return;
    // The id is fixed at posting, so unregistering the name later does not withdraw an event
    // already queued.
    Event event{it->second, p1, p2, p3, p4, text};
    if (m_dispatching)
        m_nextEvents.push_back(std::move(event));
    else
        m_currentEvents.push_back(std::move(event));
}

void CEventQueue::Post(const std::string& name, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t p4)
{
    Post(name, std::string(), p1, p2, p3, p4);
}

bool CEventQueue::HasListener(const Listener* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void CEventQueue::AddListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    if (m_dispatching) {
        // Adding back one removed in this dispatch cancels the removal.
        if (m_pendingRemovals.erase(listener) != 0) {
            m_changed = true;
            return;
        }
        if (HasListener(listener) ||
            std::find(m_pendingAdditions.begin(), m_pendingAdditions.end(), listener) != m_pendingAdditions.end())
            return;
        m_pendingAdditions.push_back(listener);
        m_changed = true;
        return;
    }
    if (!HasListener(listener))
        m_listeners.push_back(listener);
}

void CEventQueue::RemoveListener(Listener* listener)
{
    if (m_dispatching) {
        // One added in this dispatch is simply not added. Only a listener
        // already in the list is marked for removal: a mark on any other
        // would swallow the next addition of it in this dispatch.
        auto pending = std::find(m_pendingAdditions.begin(), m_pendingAdditions.end(), listener);
        if (pending != m_pendingAdditions.end()) {
            m_pendingAdditions.erase(pending);
            m_changed = true;
            return;
        }
        if (!HasListener(listener))
            return;
        m_pendingRemovals.insert(listener);
        m_changed = true;
        return;
    }
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void CEventQueue::Dispatch()
{
    // A dispatch started from inside a delivery would hand the same events
    // out twice; the running one finishes the work.
    if (m_dispatching)
        return;
    m_dispatching = true;
    // Neither the listener list nor the current events change while
    // dispatching: changes and new events are kept aside until the end.
    for (Listener* listener : m_listeners) {
        if (m_pendingRemovals.count(listener) != 0)
            continue;
        for (const Event& event : m_currentEvents) {
            listener->OnEvent(&event);
            // Checked after each delivery, so a listener removed by its own handler gets no
            // further event. m_changed spares the set lookup while no listener change has been
            // made.
            if (m_changed && m_pendingRemovals.count(listener) != 0)
                break;
        }
    }
    m_currentEvents.clear();
    // Events posted during the pass wait for the next call, so listeners that answer each other
    // with new events cannot keep this loop running forever.
    m_currentEvents.splice(m_currentEvents.end(), m_nextEvents);

    for (Listener* listener : m_pendingAdditions)
        if (!HasListener(listener))
            m_listeners.push_back(listener);
    m_pendingAdditions.clear();
    for (Listener* listener : m_pendingRemovals) {
        auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
        if (it != m_listeners.end())
            m_listeners.erase(it);
    }
    m_pendingRemovals.clear();
    m_dispatching = false;
    m_changed = false;
}

// Dispatch calls this, so both changes take the deferred path. p1 must hold the address of a
// Listener, converted to an integer.
bool CEventQueue::OnEvent(const Event* event)
{
    if (event->id == m_addListenerId)
        AddListener(reinterpret_cast<Listener*>(event->p1));
    else if (event->id == m_removeListenerId)
        RemoveListener(reinterpret_cast<Listener*>(event->p1));
    return false;
}

CEventQueue* GetGlobalQueue()
{
    static CEventQueue queue;
    return &queue;
}
