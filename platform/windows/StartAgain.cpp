#include "platform/CommandLine.h"

#include "platform/Diagnostics.h"
#include "platform/Win32Types.h"

#include <cstdio>

// Windows cannot replace a running program with a new one: the program is
// started again as a new process in the same console and with the same
// environment, this one waits for it and ends with its exit code.
bool StartProgramAgain(const std::vector<std::string>& arguments)
{
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self) {
        ReportPlatformError("Cannot start the program again: its path is unknown (error %lu)",
                            static_cast<unsigned long>(GetLastError()));
        return false;
    }
    std::vector<std::string> all;
    all.emplace_back(self);
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string line = JoinCommandLine(all);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    std::fflush(stderr);
    if (!CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        ReportPlatformError("Cannot start the program again (error %lu)", static_cast<unsigned long>(GetLastError()));
        return false;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    ExitProcess(exitCode);
}
