/// @file
/// Receiver of records of type E, from an EventSource or the event queue.
/// Its owner may also queue records for it and hand them over later with
/// DrainQueue.
#pragma once

#include <cstddef>
#include <list>

/// Receiver of records of type E from an EventSource or the event queue, which may also keep records queued for it
/// until DrainQueue. A listener is owned by whoever made it and must be removed from its sources before it is
/// destroyed.
template <class E>
class IListener {
public:
    virtual ~IListener() = default;

    /// True means "handled": EventSource reports whether any listener said
    /// so, DrainQueue stops there, the event queue ignores it.
    virtual bool OnEvent(const E* event) = 0;

    /// Keeps a copy of record for the next DrainQueue.
    void QueueRecord(const E& record) { m_queuedRecords.push_back(record); }

    /// Hands the queued records to OnEvent, oldest first, removing each one
    /// after its call. A record answered with true ends the drain; the rest
    /// waits for the next one. Records queued meanwhile also wait.
    void DrainQueue()
    {
        size_t count = m_queuedRecords.size();
        while (count-- > 0 && !m_queuedRecords.empty()) {
            bool handled = OnEvent(&m_queuedRecords.front());
            m_queuedRecords.pop_front();
            if (handled)
                break;
        }
    }

    size_t QueuedRecordCount() const { return m_queuedRecords.size(); }
    void ClearQueuedRecords() { m_queuedRecords.clear(); }

private:
    std::list<E> m_queuedRecords;
};
