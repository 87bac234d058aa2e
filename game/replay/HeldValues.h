// What a run reads from outside the program that can change what it does or
// shows (the best results of a road, settings the game acts on, the login
// name) is read through here, so that a replay can hold it. While a run is
// held, the first read of a name takes the value from outside and keeps it;
// later reads and the run's own writes go to the kept value, so that what a
// run saves and reads again never depends on the disk either. A playback
// answers every read from the replay's values alone (a name the recording
// never read is empty). Outside a run (tools, tests) reads pass through.
#pragma once

#include "game/formats/ReplayFile.h"

#include <functional>
#include <string>
#include <vector>

class HeldValues {
public:
    // Starts holding a recorded run's reads.
    void StartRecording();
    // Starts answering reads from values alone.
    void StartPlayback(std::vector<ReplayHeld> values);
    void Stop();

    // The value of name: the one held, or read() while a run is recorded and
    // nothing is held yet (or always, when no run is held).
    std::string Read(const std::string& name, const std::function<std::string()>& read);
    // The run set name to value: later reads answer it.
    void Write(const std::string& name, const std::string& value);

    // What the recorded run read first under each name, in the order read.
    const std::vector<ReplayHeld>& FirstReads() const { return m_first; }

private:
    enum class Mode { PassThrough, Recording, Playback };
    ReplayHeld* Find(const std::string& name);

    Mode m_mode = Mode::PassThrough;
    std::vector<ReplayHeld> m_first;
    std::vector<ReplayHeld> m_now;
};

// The program's one set of held values.
HeldValues& RunValues();
