// A virtual X display of its own for tests and benchmarks that need a real
// window with OpenGL (Mesa's software OpenGL on Xvfb). The server picks a free
// display number and names it through -displayfd; the constructor waits for
// that answer (at most ten seconds) and points DISPLAY and SDL at it. The
// destructor ends the server.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>

class XvfbDisplay {
public:
    XvfbDisplay(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            m_error = "no pipe for Xvfb";
            return;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            m_error = "cannot start Xvfb";
            return;
        }
        // The server writes its display number and a line feed once it
        // accepts clients.
        std::string number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            int ready = poll(&p, 1, 10000);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            m_error = "Xvfb did not start (is the xvfb package installed?)";
            return;
        }
        m_name = ":" + number;
        setenv("DISPLAY", m_name.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~XvfbDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Started() const { return !m_name.empty(); }
    // ":N", or empty when the server did not start.
    const std::string& Name() const { return m_name; }
    const std::string& Error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_error;
};
