/// @file
/// The process-wide queue of named events, registered as the service
/// "GlobalQueue". Events are posted by name and delivered to every queue
/// listener once per main-loop pass, listener by listener. Its containers are
/// shared with the plug-in libraries, so their nodes come from the global heap.
#pragma once

#include "framework/Events.h"
#include "framework/GlobalAllocator.h"
#include "framework/IListener.h"
#include "framework/IService.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

/// The process-wide queue of named events (service "GlobalQueue", GetGlobalQueue()). Events are posted by name and
/// delivered to every listener once per main-loop pass; the application's state requests ("App.ChangeState",
/// "App.PushState", "App.ShutDown") travel this way. The queue is created on first use and lives until the process
/// ends; it does not own its listeners.
class CEventQueue : public IListener<Event>, public IService {
public:
    using Listener = IListener<Event>;

    /// Registers "Queue.AddListener" and "Queue.RemoveListener" and listens to
    /// itself, so that posting those events adds or removes the listener in p1.
    CEventQueue();
    /// Reports every event name still registered: those were not unregistered
    /// by their owners.
    ~CEventQueue() override;

    CEventQueue(const CEventQueue&) = delete;
    CEventQueue& operator=(const CEventQueue&) = delete;

    /// The id of name, registering it first if needed. Ids start at 1 and are
    /// never reused within a run.
    int32_t RegisterEvent(const std::string& name);
    /// Forgets the name that has this id; false if there is none.
    bool UnregisterEvent(int32_t id);
    /// The id of a registered name, 0 when it is not registered.
    int32_t FindEvent(const std::string& name) const;
    size_t RegisteredEventCount() const { return m_names.size(); }

    /// Queues an event; an unregistered name drops it silently. During a
    /// dispatch the event waits for the next one.
    void Post(const std::string& name, const std::string& text, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0,
              intptr_t p4 = 0);
    void Post(const std::string& name, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t p3 = 0, intptr_t p4 = 0);

    /// Adding twice is ignored. During a dispatch the change takes effect at
    /// its end; a listener removed meanwhile gets nothing more from it.
    void AddListener(Listener* listener);
    void RemoveListener(Listener* listener);
    bool HasListener(const Listener* listener) const;
    size_t ListenerCount() const { return m_listeners.size(); }

    /// Delivers every current event to every listener; events posted
    /// meanwhile become the current events of the next call.
    void Dispatch();
    size_t PendingEventCount() const { return m_currentEvents.size() + m_nextEvents.size(); }

    bool OnEvent(const Event* event) override;

private:
    template <class T>
    using GList = std::list<T, GlobalAllocator<T>>;
    using ListenerSet = std::set<Listener*, std::less<Listener*>, GlobalAllocator<Listener*>>;
    using NameMap =
        std::map<std::string, int32_t, std::less<std::string>, GlobalAllocator<std::pair<const std::string, int32_t>>>;

    int32_t m_lastId = 0;
    int32_t m_addListenerId = 0;
    int32_t m_removeListenerId = 0;
    GList<Listener*> m_listeners;
    GList<Listener*> m_pendingAdditions;
    ListenerSet m_pendingRemovals;
    GList<Event> m_currentEvents;
    GList<Event> m_nextEvents;
    NameMap m_names;
    bool m_dispatching = false;
    bool m_changed = false;
};

/// The global queue, created on first use and destroyed at process exit.
CEventQueue* GetGlobalQueue();
