// Keeps a replay played in the window at the pace it was recorded at: before
// each pass it waits until the pass is due by the recorded times. It never
// waits longer than one pass of the loop can hand on, whatever a recorded
// time says (a replay is outside data), and every wait ends as soon as a
// message comes, so that a close request (the window's button, SIGINT,
// SIGTERM) ends the playback at once.
#pragma once

class ReplayPacer {
public:
    // The most one pass is waited for (VarnekApp::LongestPassTime).
    void SetLongestWait(float seconds) { m_longestWait = seconds; }

    // The playback starts at the recorded time recorded; measured is the
    // loop's clock now.
    void Start(float recorded, float measured);
    // Waits until the pass recorded at recorded is due, measured being the
    // loop's clock now.
    void WaitFor(float recorded, float measured);

private:
    float m_longestWait = 1.0f;
    // The last recorded time followed (none yet: the next one is the start).
    bool m_hasLast = false;
    float m_lastRecorded = 0;
    // When the next pass is due on the loop's clock.
    double m_due = 0;
};
