// The game headless: how many game seconds pass per wall second at sixty
// passes a game second, drawing every frame with the software renderer and
// drawing nothing; and how many of roads 1 to 20 the autopilot finishes.
//
// The run measured is the playback of a recording of the autopilot on road 1
// (made once at the start), so that the figure is the game's own cost and
// not the autopilot's planning: one game minute drawing, ten not drawing
// (a minute of passes takes less time than the program's start). The
// program's start and end (plug-ins, data, window) cost the same whatever
// the run's length, so each iteration also plays back a one-pass recording
// of the same start: the simulation's speed is the difference of the two,
// the fastest run of each length counting (the least disturbed by other
// work on the machine), in wall and in processor time. startup_ms is the
// one-pass run; whole_run_* counts the program's start in.
#include "game/autopilot/Survey.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMinute = 3600; // passes in one game minute

fs::path BinDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Took {
    double wall = 0;
    double cpu = 0; // the child's user and system time
};

double ChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Runs quorrel with args, output thrown away; the exit code, and in took
// (when given) the time it took.
int RunGame(const std::vector<std::string>& extra, Took* took = nullptr)
{
    std::vector<std::string> args = {(BinDir() / "quorrel").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const double cpuBefore = ChildrenCpu();
    const auto start = std::chrono::steady_clock::now();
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
    if (took != nullptr) {
        took->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        took->cpu = ChildrenCpu() - cpuBefore;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The autopilot's run of passes passes from the same start, recorded once.
std::string Recording(int passes)
{
    static std::map<int, std::string> made;
    auto found = made.find(passes);
    if (found != made.end())
        return found->second;
    std::string file = (fs::temp_directory_path() / ("quorrel-bench-autopilot-" + std::to_string(passes) + ".qrp")).string();
    RunGame({"--frames", std::to_string(passes), "--fixed-delta", "0.0166667", "--seed", "1", "--no-draw", "--autopilot",
             "--record", file});
    made[passes] = file;
    return file;
}

void Headless(benchmark::State& state, bool draw, int passes)
{
    const std::string whole = Recording(passes);
    const std::string start = Recording(1);
    auto play = [draw](const std::string& recording, Took& took) {
        std::vector<std::string> args = {"--replay", recording, "--verify"};
        if (!draw)
            args.push_back("--no-draw");
        return RunGame(args, &took) == 0;
    };
    Took fastestWhole{1e9, 1e9};
    Took fastestStart{1e9, 1e9};
    double wholeWall = 0;
    for (auto _ : state) {
        Took took, startTook;
        if (!play(whole, took) || !play(start, startTook)) {
            state.SkipWithError("the playback did not verify");
            return;
        }
        wholeWall += took.wall;
        fastestWhole.wall = std::min(fastestWhole.wall, took.wall);
        fastestWhole.cpu = std::min(fastestWhole.cpu, took.cpu);
        fastestStart.wall = std::min(fastestStart.wall, startTook.wall);
        fastestStart.cpu = std::min(fastestStart.cpu, startTook.cpu);
        state.SetIterationTime(took.wall);
    }
    // Game seconds of the passes after the first, at sixty passes a second.
    const double simulated = static_cast<double>(passes - 1) / 60;
    state.counters["game_s_per_wall_s"] = simulated / std::max(fastestWhole.wall - fastestStart.wall, 1e-6);
    state.counters["game_s_per_cpu_s"] = simulated / std::max(fastestWhole.cpu - fastestStart.cpu, 1e-6);
    state.counters["startup_ms"] = fastestStart.wall * 1000;
    state.counters["whole_run_game_s_per_wall_s"] =
        static_cast<double>(passes) / 60 * static_cast<double>(state.iterations()) / wholeWall;
}

void BM_HeadlessDrawing(benchmark::State& state)
{
    Headless(state, true, kMinute);
}
BENCHMARK(BM_HeadlessDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HeadlessNotDrawing(benchmark::State& state)
{
    Headless(state, false, 10 * kMinute);
}
BENCHMARK(BM_HeadlessNotDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
