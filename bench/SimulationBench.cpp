// The game headless: how many game seconds pass per wall second at sixty
// passes a game second, drawing every frame with the software renderer and
// drawing nothing; and how many of roads 1 to 20 the autopilot finishes.
//
// The run measured is the playback of a recording of the autopilot on road 1
// (made once at the start), so that the figure is the game's own cost and
// not the autopilot's planning.
#include "game/Survey.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPasses = 3600; // one game minute

fs::path BinDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Runs quorrel with args, output thrown away; the exit code.
int RunGame(const std::vector<std::string>& extra)
{
    std::vector<std::string> args = {(BinDir() / "quorrel").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", fs::temp_directory_path().c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string& Recording()
{
    static const std::string path = [] {
        std::string file = (fs::temp_directory_path() / "quorrel-bench-autopilot.qrp").string();
        RunGame({"--frames", std::to_string(kPasses), "--fixed-delta", "0.0166667", "--seed", "1", "--no-draw",
                 "--autopilot", "--record", file});
        return file;
    }();
    return path;
}

void Headless(benchmark::State& state, bool draw)
{
    const std::string& recording = Recording();
    double wall = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {"--replay", recording, "--verify"};
        if (!draw)
            args.push_back("--no-draw");
        const auto start = std::chrono::steady_clock::now();
        const int code = RunGame(args);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (code != 0) {
            state.SkipWithError("the playback did not verify");
            return;
        }
        wall += took.count();
        state.SetIterationTime(took.count());
    }
    const double gameSeconds = static_cast<double>(kPasses) / 60 * static_cast<double>(state.iterations());
    state.counters["game_s_per_wall_s"] = gameSeconds / wall;
}

void BM_HeadlessDrawing(benchmark::State& state)
{
    Headless(state, true);
}
BENCHMARK(BM_HeadlessDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeadlessNotDrawing(benchmark::State& state)
{
    Headless(state, false);
}
BENCHMARK(BM_HeadlessNotDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One attempt per road, at most fifteen game minutes each (an attempt ends
// as soon as the egg breaks or the road is won). Reports how many roads the
// autopilot finishes and what its decisions cost: one every third pass.
void BM_AutopilotRoads1To20(benchmark::State& state)
{
    int finished = 0;
    long decisions = 0;
    double planSeconds = 0, worst = 0;
    for (auto _ : state) {
        finished = 0;
        for (int road = 1; road <= 20; ++road) {
            const PilotRun run = FlyRoad(road, 900);
            finished += run.finished ? 1 : 0;
            decisions += run.decisions;
            planSeconds += run.planSeconds;
            worst = std::max(worst, run.worstPlanSeconds);
            std::printf("  road %2d: %s, %u of %u coins, row %d, %.0f game s, %.3f ms a decision\n", road,
                        run.finished ? "finished" : "broke", run.coins, run.target, run.rows, run.seconds,
                        run.decisions > 0 ? run.planSeconds * 1000 / static_cast<double>(run.decisions) : 0.0);
            std::fflush(stdout);
        }
    }
    state.counters["finished_of_20"] = finished;
    state.counters["finish_rate"] = finished / 20.0;
    state.counters["ms_per_decision"] = decisions > 0 ? planSeconds * 1000 / static_cast<double>(decisions) : 0;
    state.counters["worst_ms_per_decision"] = worst * 1000;
}
BENCHMARK(BM_AutopilotRoads1To20)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
