// The program as a process: headless under the dummy video driver until a
// signal closes it, and a clear refusal where no window can be shown.
#include "platform/Win32Window.h"
#include "support/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string QuorrelPath()
{
    const char* binDir = std::getenv("VARNEK_BIN_DIR");
    return std::string(binDir != nullptr ? binDir : "../../bin") + "/quorrel";
}

// Starts quorrel with the environment changes applied in the child only.
pid_t Start(bool headless, int errorPipe)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (headless) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (errorPipe >= 0)
            dup2(errorPipe, STDERR_FILENO);
        std::string path = QuorrelPath();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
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
    HWND window = nullptr;
    for (int i = 0; i < 1000 && window == nullptr; ++i) {
        window = FindWindowA(nullptr, "Quorrel");
        if (window == nullptr)
            usleep(10000);  // waiting for the other process to start
    }
    ASSERT_NE(window, nullptr);
    kill(pid, SIGTERM);
    EXPECT_EQ(ExitCode(pid), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Quorrel"), nullptr);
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
