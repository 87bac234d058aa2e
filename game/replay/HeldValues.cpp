/*
 * Answers a run's reads by name from a list filled on first use or from a replay. m_now holds the
 * current values, which Write may change; m_first holds only what came from outside, and Write
 * never touches it.
 */
#include "game/replay/HeldValues.h"

void HeldValues::StartRecording()
{
    m_mode = Mode::Recording;
    m_first.clear();
    m_now.clear();
}

void HeldValues::StartPlayback(std::vector<ReplayHeld> values)
{
    m_mode = Mode::Playback;
    m_first.clear();
    m_now = std::move(values);
}

void HeldValues::Stop()
{
    m_mode = Mode::PassThrough;
    m_first.clear();
    m_now.clear();
}

ReplayHeld* HeldValues::Find(const std::string& name)
{
    for (ReplayHeld& held : m_now)
        if (held.name == name)
            return &held;
    return nullptr;
}

std::string HeldValues::Read(const std::string& name, const std::function<std::string()>& read)
{
    if (m_mode == Mode::PassThrough)
        return read();
    if (const ReplayHeld* held = Find(name))
        return held->value;
    // Does not fall back on read(), whose answer could differ from the recording's.
    if (m_mode == Mode::Playback)
        return {};
    // If read() gives "5" and the run then writes "7", later reads answer "7" while m_first still
    // holds "5".
    ReplayHeld first{name, read()};
    m_first.push_back(first);
    m_now.push_back(std::move(first));
    return m_now.back().value;
}

void HeldValues::Write(const std::string& name, const std::string& value)
{
    if (m_mode == Mode::PassThrough)
        return;
    if (ReplayHeld* held = Find(name)) {
        held->value = value;
        return;
    }
    // Written before it was ever read: nothing from outside to keep.
    m_now.push_back(ReplayHeld{name, value});
}

HeldValues& RunValues()
{
    static HeldValues values;
    return values;
}
