// The program as a process: headless under the dummy video driver until a
// signal closes it, and a clear refusal where no window can be shown.
#include "platform/Win32Window.h"
#include "support/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string BinPath(const char* program)
{
    const char* binDir = std::getenv("VARNEK_BIN_DIR");
    return std::string(binDir != nullptr ? binDir : "../../bin") + "/" + program;
}

std::string QuorrelPath()
{
    return BinPath("quorrel");
}

// Starts quorrel with the environment changes applied in the child only.
// A pendingSignal other than 0 is blocked and raised before the program
// starts, so that it is there from its first instruction on.
pid_t Start(bool headless, int errorPipe, std::vector<std::string> options = {}, int pendingSignal = 0)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (pendingSignal != 0) {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, pendingSignal);
            sigprocmask(SIG_BLOCK, &held, nullptr);
            raise(pendingSignal);
        }
        if (headless) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // What the game keeps for its user stays in the suite's own folder.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
            setenv("HOME", runtime, 1);
            setenv("XDG_DATA_HOME", (std::string(runtime) + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (std::string(runtime) + "/config").c_str(), 1);
        }
        if (errorPipe >= 0)
            dup2(errorPipe, STDERR_FILENO);
        // A run that plays keeps its replay in the data folder: never the user's.
        if (const char* runtime = getenv("XDG_RUNTIME_DIR"))
            setenv("XDG_DATA_HOME", runtime, 1);
        std::string path = QuorrelPath();
        std::vector<char*> argv{path.data()};
        for (std::string& option : options)
            argv.push_back(option.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int ExitCode(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit code once the process has ended by itself within the given
// seconds; otherwise it is killed and the result is -1.
int ExitCodeWithin(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000); // waiting for the other process
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

HWND WaitForWindow(const char* title)
{
    for (int i = 0; i < 1000; ++i) {
        if (HWND window = FindWindowA(nullptr, title))
            return window;
        usleep(10000); // waiting for the other process to start
    }
    return nullptr;
}

struct QuorrelProcess : ::testing::Test {
    // A folder of its own for the windows the processes announce.
    static void SetUpTestSuite()
    {
        s_runtime.Make("quorrel");
        ASSERT_FALSE(s_runtime.Path().empty());
    }
    static void TearDownTestSuite() { s_runtime.Remove(); }
    static RuntimeFolder s_runtime;
};
RuntimeFolder QuorrelProcess::s_runtime;

} // namespace

TEST_F(QuorrelProcess, RunsHeadlessUntilSigtermClosesItOrderly)
{
    pid_t pid = Start(true, -1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(WaitForWindow("Quorrel"), nullptr);
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(pid), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Quorrel"), nullptr);
}

TEST_F(QuorrelProcess, SignalsFromTheFirstMomentCloseItOrderly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        pid_t pid = Start(true, -1, {}, signal);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(ExitCodeWithin(pid, 20), 0) << "signal " << signal;
    }
}

TEST_F(QuorrelProcess, WithoutADisplayItSaysSoAndFails)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = Start(false, fds[1]);
    close(fds[1]);
    ASSERT_GT(pid, 0);
    std::string errors;
    char buffer[256];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        errors.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    EXPECT_NE(ExitCode(pid), 0);
    EXPECT_NE(errors.find("quorrel: cannot open a window (no display?)\n"), std::string::npos) << errors;
}

TEST_F(QuorrelProcess, StoppedViewerHoldsNeitherThePlayNorTheEnd)
{
    pid_t viewer = fork();
    if (viewer == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        std::string path = BinPath("mirrlog");
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(viewer, 0);
    ASSERT_NE(WaitForWindow("Mirrlog V2"), nullptr);
    kill(viewer, SIGSTOP);

    // A scripted game ends on its own ...
    const char* script = "30:tap:P;40:tap:Space;60:down:Left;90:up:Left";
    pid_t run = Start(true, -1, {"--frames", "200", "--fixed-delta", "0.05", "--input", script});
    ASSERT_GT(run, 0);
    EXPECT_EQ(ExitCodeWithin(run, 120), 0);
    // ... and SIGTERM ends one that would run on.
    pid_t idle = Start(true, -1);
    ASSERT_GT(idle, 0);
    EXPECT_NE(WaitForWindow("Quorrel"), nullptr);
    kill(idle, SIGTERM);
    EXPECT_EQ(ExitCodeWithin(idle, 60), 0);

    kill(viewer, SIGKILL);
    waitpid(viewer, nullptr, 0);
}
