#include "game/replay/ReplayDirector.h"

#include "framework/Events.h"
#include "framework/IEnvironment.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/KeyCodes.h"
#include "game/states/GSGame.h"
#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/replay/HeldValues.h"
#include "game/player/KeyBindings.h"
#include "game/replay/StateHash.h"
#include "platform/SteppedClock.h"
#include "platform/UserFolders.h"

#include <cstdio>
#include <ctime>

void ReplayDirector::SetPlayback(ReplayData replay, bool verify)
{
    SetUserFilesWritable(false);
    m_data = std::move(replay);
    m_playing = true;
    m_verify = verify;
}

void ReplayDirector::SetRecording(const std::string& path, bool keepAsLastReplay)
{
    m_recordPath = path;
    m_keepAsLast = keepAsLastReplay;
}

std::string ReplayDirector::LastReplayPath()
{
    const std::string folder = UserFolderPath(UserFolder::Data, "quorrel");
    return folder.empty() ? folder : folder + "/last.qrp";
}

std::string ReplayDirector::BestReplayPath(int road)
{
    const std::string folder = UserFolderPath(UserFolder::Data, "quorrel");
    return folder.empty() ? folder : folder + "/best_" + std::to_string(road) + ".qrp";
}

void ReplayDirector::HoldReads()
{
    if (!m_playing) {
        RunValues().StartRecording();
        // The passes wait beside the replays they become.
        const std::string last = LastReplayPath();
        const size_t slash = last.rfind('/');
        const bool folder = slash != std::string::npos && MakeUserFolder(last.substr(0, slash));
        m_recorder.Start(folder ? last.substr(0, slash) : std::string(), m_data.formatVersion);
    } else if (m_data.formatVersion >= 2) {
        RunValues().StartPlayback(m_data.held);
    } else {
        // Older replays hold nothing: they read what is there, as they did.
        RunValues().Stop();
    }
}

unsigned ReplayDirector::ChooseSeed(bool hasSeed, unsigned seed)
{
    if (!m_playing)
        m_data.seed = hasSeed ? seed : static_cast<unsigned>(time(nullptr));
    return m_data.seed;
}

void ReplayDirector::InputLoaded()
{
    // The keys bound to the play actions when the run starts (the settings
    // are loaded by now) are part of the run: recorded, and put back for
    // the playback whatever the player's settings say today. Rebinding on
    // the settings screen during the run repeats from the recorded keys.
    if (!m_playing) {
        m_data.keyLeft = static_cast<uint16_t>(BoundKey(GameAction::Left));
        m_data.keyRight = static_cast<uint16_t>(BoundKey(GameAction::Right));
        m_data.keySpace = static_cast<uint16_t>(BoundKey(GameAction::Space));
    } else {
        ResetKeyBindings();
        BindKey(GameAction::Left, m_data.keyLeft);
        BindKey(GameAction::Right, m_data.keyRight);
        BindKey(GameAction::Space, m_data.keySpace);
        // The loop reads the bindings back from the variables every pass:
        // they hold the recorded keys, not the watching player's (a playback
        // never saves them).
        StoreKeyBindings(m_app.Variables());
        // Whether the run's results were the player's (not the autopilot's)
        // is the recording's; older replays leave it to --autopilot.
        if (m_data.formatVersion >= 2)
            SetPlayerResultsKept(m_data.resultsKept);
    }
    if (!m_playing) {
        m_listened = m_app.GetInput();
        if (m_listened != nullptr)
            m_listened->AddListener(this);
        GetGameServices().recordedRun = [this] { return RecordedSoFar(); };
        return;
    }
    // The game, the GUI and the loop see the replay's input alone; the
    // window's own key messages still carry Escape (GameApp::WindowProc).
    m_app.SwitchInput(nullptr);
    IEnvironment* environment = GetEnvironment();
    m_replayInput.Init(environment, m_app.GetWindow());
    m_app.m_input = &m_replayInput;
    environment->SetService("Input", m_replayInput.ServicePart());
}

bool ReplayDirector::OnEvent(const InputEvent* record)
{
    if (m_playing || record == nullptr)
        return false;
    const ReplayRecord copy{record->kind, record->a, record->b, record->c};
    (m_inPass ? m_current.late : m_pending).push_back(copy);
    return false;
}

void ReplayDirector::Deliver(const std::vector<ReplayRecord>& records)
{
    for (const ReplayRecord& record : records) {
        const InputEvent event{record.kind, record.a, record.b, record.c};
        m_replayInput.Feed(event);
    }
}

void ReplayDirector::ConsoleLineTyped(const std::string& line)
{
    // The lines the console carries out as name=value (framework's console):
    // the variables they set change the run. Other lines change nothing the
    // replay does not hold already.
    const size_t equals = line.find('=');
    if (m_playing || equals == std::string::npos || equals == 0)
        return;
    m_pendingLines.push_back(line);
}

void ReplayDirector::ApplyConsoleLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        AppEvent typed{kAppConsoleLine, 0, 0, line};
        m_app.AppEvents().Dispatch(&typed);
    }
}

float ReplayDirector::PassTime(float measured)
{
    if (!m_started) {
        m_started = true;
        if (m_playing) {
            m_pacer.SetLongestWait(m_app.LongestPassTime());
            m_pacer.Start(m_data.startTime, measured);
            return m_data.startTime;
        }
        m_data.startTime = measured;
        return measured;
    }

    if (!m_playing) {
        // An input plug-in switched from the console is listened to as well.
        if (m_app.GetInput() != m_listened && m_app.GetInput() != nullptr) {
            m_listened = m_app.GetInput();
            m_listened->AddListener(this);
        }
        m_current = ReplayPass();
        m_current.time = measured;
        m_current.consoleOpen = m_app.IsConsoleOpen();
        m_current.early.swap(m_pending);
        m_pending.clear();
        m_current.consoleLines.swap(m_pendingLines);
        m_pendingLines.clear();
        m_inPass = true;
        return measured;
    }

    if (m_pass >= m_data.passes.size())
        return m_data.passes.empty() ? m_data.startTime : m_data.passes.back().time;
    const ReplayPass& pass = m_data.passes[m_pass++];
    // In the window the replay keeps its own pace; verifying and fixed-step
    // runs never wait, nor does the pass in which the program ends (a close
    // request that woke the last wait was read before this pass).
    if (!m_verify && !IsSteppedClockEnabled() && !m_app.IsQuitRequested())
        m_pacer.WaitFor(pass.time, measured);
    // The console opened after the pass's records had arrived, or closed
    // before they did (it shuts the input down while open).
    if (pass.consoleOpen && !m_app.IsConsoleOpen()) {
        Deliver(pass.early);
        m_app.ToggleConsole();
    } else {
        if (!pass.consoleOpen && m_app.IsConsoleOpen())
            m_app.ToggleConsole();
        Deliver(pass.early);
    }
    // Lines typed before the pass's steps: what they set is read from the
    // steps on.
    ApplyConsoleLines(pass.consoleLines);
    return pass.time;
}

void ReplayDirector::EndOfPass()
{
    if (!m_playing) {
        if (!m_inPass)
            return;
        m_inPass = false;
        m_current.hash = HashGameState(m_app, m_data.formatVersion);
        if (m_data.road == 0 && !m_app.States().empty())
            if (const auto* game = dynamic_cast<const GSGame*>(m_app.States().back()))
                m_data.road = static_cast<uint32_t>(game->RoadNumber());
        if (!m_recorder.Add(m_current) && m_recorder.Passes() > 0 && !m_outgrownTold) {
            m_outgrownTold = true;
            std::fprintf(stderr, "quorrel: the run has outgrown the largest replay; it is not recorded further\n");
        }
        m_current = ReplayPass();
        return;
    }

    if (m_finished || m_pass == 0 || m_pass > m_data.passes.size())
        return;
    const ReplayPass& pass = m_data.passes[m_pass - 1];
    Deliver(pass.late);
    const uint64_t hash = HashGameState(m_app, m_data.formatVersion);
    if (hash != pass.hash) {
        if (m_verify) {
            std::printf("differs: the playback departs from the recording at pass %zu\n", m_pass);
            std::fflush(stdout);
            m_finished = true;
            m_app.RequestQuit(3);
            return;
        }
        // The window plays on; how it went is told at the end.
        if (m_firstDeparture == 0)
            m_firstDeparture = m_pass;
    }
    if (m_pass == m_data.passes.size()) {
        m_finished = true;
        const bool same = m_firstDeparture == 0 && hash == m_data.finalHash;
        if (m_firstDeparture != 0)
            std::printf("differs: the playback departs from the recording at pass %zu\n", m_firstDeparture);
        else if (!same)
            std::printf("differs: the final state does not match the recording's (pass %zu)\n", m_pass);
        else
            std::printf("identical: %zu passes\n", m_pass);
        std::fflush(stdout);
        // A playback watched in the window ends normally either way (a
        // watched best run goes on to the game).
        m_app.RequestQuit(m_verify && !same ? 3 : 0);
    }
}

bool ReplayDirector::Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (WriteFileReplacing(path, bytes.data(), bytes.size()))
        return true;
    std::fprintf(stderr, "quorrel: cannot write the replay %s\n", path.c_str());
    return false;
}

bool ReplayDirector::Finish()
{
    if (m_playing) {
        if (!m_finished) {
            m_finished = true;
            if (m_firstDeparture != 0)
                std::printf("differs: the playback departs from the recording at pass %zu\n", m_firstDeparture);
            else if (m_verify)
                std::printf("differs: the playback ended at pass %zu of the recording's %zu\n", m_pass,
                            m_data.passes.size());
            else
                std::printf("stopped: the playback ended at pass %zu of the recording's %zu\n", m_pass,
                            m_data.passes.size());
            std::fflush(stdout);
            if (m_verify)
                m_app.RequestQuit(3);
        }
        return true;
    }
    if (m_finished)
        return true;
    m_finished = true;
    CompleteHeader(m_data);
    const bool wanted = !m_recordPath.empty() || (m_keepAsLast && m_data.road != 0);
    if (!wanted)
        return true;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!m_recorder.Assemble(m_data, bytes, error)) {
        std::fprintf(stderr, "quorrel: cannot write the replay: %s\n", error.c_str());
        return m_recordPath.empty();
    }
    bool written = true;
    if (!m_recordPath.empty())
        written = Write(m_recordPath, bytes);
    if (m_keepAsLast && m_data.road != 0) {
        const std::string path = LastReplayPath();
        const size_t slash = path.rfind('/');
        if (!path.empty() && slash != std::string::npos && MakeUserFolder(path.substr(0, slash)))
            Write(path, bytes);
    }
    return written;
}

void ReplayDirector::CompleteHeader(ReplayData& data) const
{
    data.programVersion = kReplayProgramVersion;
    data.resultsKept = PlayerResultsKept();
    data.held = RunValues().FirstReads();
    data.finalHash = m_recorder.LastHash();
}

std::vector<uint8_t> ReplayDirector::RecordedSoFar()
{
    if (m_playing)
        return {};
    ReplayData data = m_data;
    CompleteHeader(data);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!m_recorder.Assemble(data, bytes, error)) {
        std::fprintf(stderr, "quorrel: cannot read back the replay: %s\n", error.c_str());
        return {};
    }
    return bytes;
}
