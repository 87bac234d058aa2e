// Records every run of the game as a replay, or plays one back. Recording
// keeps, pass by pass, the time the loop measured, whether the console was
// open, the console lines typed that set a variable, the input records the
// input plug-in delivered (those that arrived before the pass's fixed steps
// and those that arrived during its update) and a digest of the game's
// state after the pass; the header keeps the
// random seed, the keys bound, whether the run kept the player's results and
// what the run read from the player's home (HeldValues.h). Nothing else
// feeds the simulation: playing back puts a ReplayInput in the input
// plug-in's place, answers the recorded times and reads, and seeds the
// random generator as recorded, so every pass repeats, and the digests show
// the first pass that does not. In the window a playback keeps the
// recording's pace (ReplayPacer.h).
#pragma once

#include "framework/IListener.h"
#include "framework/plugins/InputEvent.h"
#include "game/formats/ReplayFile.h"
#include "game/replay/ReplayInput.h"
#include "game/replay/ReplayPacer.h"
#include "game/replay/ReplayRecorder.h"

#include <cstdint>
#include <string>

class GameApp;
class IInput;

class ReplayDirector : public IListener<InputEvent> {
public:
    explicit ReplayDirector(GameApp& app) : m_app(app) {}

    // Before the loop: the replay to play back instead of recording. With
    // verify every pass is compared with the recording and the run never
    // waits for the clock.
    void SetPlayback(ReplayData replay, bool verify);
    // Where the run is written when it ends (besides the last replay), and
    // whether it is kept as the player's last replay.
    void SetRecording(const std::string& path, bool keepAsLastReplay);
    bool IsPlayingBack() const { return m_playing; }

    // At the start of the run, before anything from outside is read: what
    // the run reads is kept for its replay (HeldValues.h), or answered from
    // the replay played back.
    void HoldReads();
    // The seed the run's random generator starts from: the replay's, else
    // the one asked for, else one from the time; recorded in the header.
    unsigned ChooseSeed(bool hasSeed, unsigned seed);
    // The input plug-in has been loaded (or not): recording listens to it,
    // playback puts the replay's input in its place.
    void InputLoaded();
    // VarnekApp::PassTime.
    float PassTime(float measured);
    // At the end of the game's update, where scripted keys are typed: the
    // update's input records, the pass's digest.
    void EndOfPass();
    // A line typed into the console is about to be carried out: one that
    // sets a variable is part of the run.
    void ConsoleLineTyped(const std::string& line);
    // The main window is going: the recording is written; a playback says
    // how it went. False when the recording could not be written.
    bool Finish();
    // The recording as it stands, in the replay format: the passes done so
    // far (the play state keeps it as a road's best replay at once).
    std::vector<uint8_t> RecordedSoFar();

    bool OnEvent(const InputEvent* record) override;

    // Where the player's last replay is kept; empty when there is no home.
    static std::string LastReplayPath();
    // Where the run that set the road's best result is kept ("best_N.qrp"
    // beside the last replay); empty when there is no home.
    static std::string BestReplayPath(int road);

private:
    void Deliver(const std::vector<ReplayRecord>& records);
    // Fills in the header fields that are known only once passes ran.
    void CompleteHeader(ReplayData& data) const;
    void ApplyConsoleLines(const std::vector<std::string>& lines);
    static bool Write(const std::string& path, const std::vector<uint8_t>& bytes);

    GameApp& m_app;
    ReplayData m_data;
    bool m_playing = false;
    bool m_verify = false;
    bool m_finished = false;
    std::string m_recordPath;
    bool m_keepAsLast = false;
    // Recording: records not yet given to a pass, and whether the current
    // pass's steps have begun (records then belong to its update).
    std::vector<ReplayRecord> m_pending;
    std::vector<std::string> m_pendingLines;
    bool m_inPass = false;
    ReplayPass m_current;
    ReplayRecorder m_recorder;
    bool m_outgrownTold = false;
    IInput* m_listened = nullptr;
    // Playback.
    ReplayInput m_replayInput;
    size_t m_pass = 0; // passes begun
    bool m_started = false;
    ReplayPacer m_pacer;
    // In the window: the first pass whose state differed from the
    // recording's (0: none yet), told when the playback ends.
    size_t m_firstDeparture = 0;
};
