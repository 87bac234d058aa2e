/*
 * Rebuilds the process's command line from /proc on first use, and can replace the running process
 * with a fresh start of the same executable.
 */
#include "platform/CommandLine.h"
#include "platform/Diagnostics.h"
#include "platform/Win32Window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

LPSTR GetCommandLineA()
{
    static std::string line;
    static bool read = false;
    if (!read) {
        read = true;
        std::vector<std::string> arguments;
        if (FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
            std::string current;
            int c;
            while ((c = std::fgetc(file)) != EOF) {
                // Each argument ends with a zero byte, so two in a row give an empty argument,
                // which is kept.
                if (c == 0) {
                    arguments.push_back(current);
                    current.clear();
                } else {
                    current += static_cast<char>(c);
                }
            }
            if (!current.empty())
                arguments.push_back(current);
            std::fclose(file);
        }
        line = JoinCommandLine(arguments);
    }
    return line.data();
}

bool StartProgramAgain(const std::vector<std::string>& arguments)
{
    // execv takes writable strings, and argv points into these copies, so they must not change
    // before the call.
    std::vector<std::string> copies(arguments);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv;
    argv.push_back(self.data());
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A successful execv discards whatever is still buffered in stdio.
    std::fflush(stdout);
    std::fflush(stderr);
    // Returns only on failure.
    execv(self.c_str(), argv.data());
    ReportPlatformError("Cannot start the program again: %s", std::strerror(errno));
    return false;
}
