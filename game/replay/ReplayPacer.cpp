#include "game/replay/ReplayPacer.h"

#include "platform/MessageWait.h"

#include <cmath>

void ReplayPacer::Start(float recorded, float measured)
{
    m_hasLast = std::isfinite(recorded);
    m_lastRecorded = m_hasLast ? recorded : 0;
    m_due = measured;
}

void ReplayPacer::WaitFor(float recorded, float measured)
{
    if (!std::isfinite(recorded))
        return;
    // The time between two passes as recorded, within what a pass can take:
    // a time that goes back waits nothing, one far ahead waits the longest.
    double step = m_hasLast ? static_cast<double>(recorded) - m_lastRecorded : 0.0;
    m_hasLast = true;
    m_lastRecorded = recorded;
    if (!(step > 0))
        step = 0;
    if (step > m_longestWait)
        step = m_longestWait;
    m_due += step;
    // Far behind (a slow machine, a stall): the pace starts again from now
    // rather than racing to catch up.
    if (m_due < static_cast<double>(measured) - m_longestWait)
        m_due = measured;
    // Nor does it run ahead by more than one pass (waits cut short by
    // messages add nothing up).
    if (m_due > static_cast<double>(measured) + m_longestWait)
        m_due = static_cast<double>(measured) + m_longestWait;
    const double ahead = m_due - measured;
    if (ahead > 0.001)
        WaitForMessagesOrClock(static_cast<DWORD>(std::lround(ahead * 1000)));
}
