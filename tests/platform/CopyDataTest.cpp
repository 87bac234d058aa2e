// WM_COPYDATA to windows of other processes, through real child processes.
#include "framework/Log.h"
#include "platform/Win32Window.h"
#include "support/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using std::chrono::steady_clock;
using namespace std::chrono_literals;

// A child process whose standard output (and with withErrors its standard
// error) the test reads.
struct Child {
    // Both stay -1 if the pipe cannot be made, and the destructor then has nothing to end or
    // close.
    pid_t pid = -1;
    int output = -1;

    Child(const std::string& program, const std::vector<std::string>& arguments, bool withErrors = false)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<char*> argv;
        // The argument list is built before the fork, so the child merely rearranges descriptors
        // and starts the program. The pointers refer to strings of the caller that outlive the
        // call.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            if (withErrors)
                dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(program.c_str(), argv.data());
            // _exit skips the exit handlers and buffered output copied from the test program.
            // Status 127 marks a program that could not be started.
            _exit(127);
        }
        // The parent must give up its writing end; otherwise reading would not see the end of file
        // when the child exits, and each Read to the end would last until its timeout.
        close(fds[1]);
        output = fds[0];
    }

    ~Child()
    {
        if (pid > 0) {
            // SIGKILL also ends a child that a test has stopped, and the wait afterwards removes
            // the zombie.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // Text that arrived on standard output until it holds `bytes` bytes or
    // the child stays silent for five seconds.
    std::string Read(size_t bytes)
    {
        std::string text;
        while (text.size() < bytes) {
            pollfd fd{output, POLLIN, 0};
            // The five seconds apply to each wait, so a child that keeps writing may take longer
            // in total.
            if (poll(&fd, 1, 5000) <= 0)
                break;
            char buffer[256];
            // Asking for no more than is still missing leaves later output in the pipe for the
            // next call.
            ssize_t got = read(output, buffer, std::min(sizeof buffer, bytes - text.size()));
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }

    std::string ReadLine()
    {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            // Reading single bytes avoids taking anything beyond the line end. A timeout or end of
            // file returns the part read so far.
            std::string c = Read(1);
            if (c.empty())
                break;
            line += c;
        }
        return line;
    }

    // Ends the child with SIGTERM; its exit status, -1 if it did not end.
    int Terminate()
    {
        kill(pid, SIGTERM);
        return WaitForExit();
    }

    // The exit status once the child has ended by itself; -1 if it has not
    // within five seconds.
    int WaitForExit()
    {
        // 500 tries with pauses of 10 ms make up the five seconds.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The process is reaped now and its number may be reused, so the destructor must
                // not signal it.
                pid = -1;
                // A child killed by a signal has no exit status and also counts as -1.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000); // waiting for the other process, not for time
        }
        return -1;
    }
};

std::string ExecutableFolder()
{
    char path[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator and returns the length, so the length bounds the string; a
    // failure leaves it empty.
    std::string folder(path, n > 0 ? static_cast<size_t>(n) : 0);
    return folder.substr(0, folder.rfind('/'));
}

std::string ViewerPath()
{
    // The environment variable overrides the place relative to the test program.
    const char* binDir = std::getenv("VARNEK_BIN_DIR");
    return binDir ? std::string(binDir) + "/mirrlog" : ExecutableFolder() + "/../../bin/mirrlog";
}

// A Unix socket bound at path (listening when backlog >= 0) that nobody
// serves, in place of what a killed child left there; -1 on failure.
int BindUnserved(const std::string& path, int backlog)
{
    // bind fails if the path exists, even when nobody serves the old socket.
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // With a negative backlog the socket stays bound without listening, the state a starting
    // viewer passes through.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog >= 0 && listen(fd, backlog) != 0)) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// The window of the child, once it listens.
HWND WaitForWindow(const char* title)
{
    for (int i = 0; i < 500; ++i) {
        // A found window means that the child is already reachable, so the tests can send right
        // after this returns.
        if (HWND window = FindWindowA(nullptr, title))
            return window;
        usleep(10000); // waiting for the other process to start
    }
    return nullptr;
}

class CopyData : public ::testing::Test {
protected:
    // Each run has its own folder of windows, so that viewers and tests of
    // other runs neither see nor disturb it.
    static void SetUpTestSuite()
    {
        // The folder must be set up before any child starts, since parent and children have to
        // look for windows in the same place.
        s_runtime.Make("copydata");
        ASSERT_FALSE(s_runtime.Path().empty());
    }
    static void TearDownTestSuite() { s_runtime.Remove(); }
    static RuntimeFolder s_runtime;
};

RuntimeFolder CopyData::s_runtime;

TEST_F(CopyData, BytesCountAndAnswerCrossToAnotherProcess)
{
    Child peer(ExecutableFolder() + "/copydata-peer", {"Peer Window"});
    HWND window = WaitForWindow("Peer Window");
    ASSERT_NE(window, nullptr);

    // Zeros, a newline and 0xFF inside the data show that the byte count decides, not a
    // terminator.
    const char bytes[] = {'a', 0, 'b', '\xff', '\n', 0};
    COPYDATASTRUCT data{5, sizeof bytes, const_cast<char*>(bytes)};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 77, reinterpret_cast<LPARAM>(&data)), 1006);
    EXPECT_EQ(peer.ReadLine(), "5 77 6 610062ff0a00\n");

    // A null pointer is valid with a count of zero; the peer then prints just the three numbers
    // and the space.
    COPYDATASTRUCT empty{9, 0, nullptr};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1000);
    EXPECT_EQ(peer.ReadLine(), "9 0 0 \n");

    // Over the receiver's limit: refused without an answer; the peer goes on.
    std::vector<char> huge((1u << 20) + 1, 'x');
    // The limit is 2^20 bytes. One byte more gives 0, the result for an undelivered message, and
    // exactly 2^20 passes.
    COPYDATASTRUCT tooBig{1, static_cast<DWORD>(huge.size()), huge.data()};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tooBig)), 0);
    COPYDATASTRUCT limit{2, 1u << 20, huge.data()};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&limit)), 1000 + (1 << 20));
    // This is the next line from the peer, so the refused message with number 1 left no trace in
    // its output.
    EXPECT_EQ(peer.ReadLine(), "2 0 1048576 78787878787878787878787878787878...\n");

    EXPECT_EQ(peer.Terminate(), 0) << "SIGTERM closes the window the orderly way";
    EXPECT_EQ(FindWindowA(nullptr, "Peer Window"), nullptr);
    // A handle kept from before is harmless once its process has ended: sending gives 0.
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
}

// Sends raw bytes to the peer's socket as a foreign client would.
void SendRaw(const std::string& path, const std::string& bytes)
{
    // The connection is closed without reading an answer, so the receiver also has to cope with a
    // client that goes away.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

TEST_F(CopyData, MalformedRequestsAreDroppedAndTheReceiverGoesOn)
{
    Child peer(ExecutableFolder() + "/copydata-peer", {"Robust Peer"});
    HWND window = WaitForWindow("Robust Peer");
    ASSERT_NE(window, nullptr);
    // The socket file is named after the window title, with the space written as %20.
    std::string path = s_runtime.Path() + "/varnek/Robust%20Peer";
    // Wrong magic; a header promising more bytes than follow; half a header.
    std::string header(24, '\0');
    SendRaw(path, std::string("XXXX") + header.substr(4));
    std::string truncated = header;
    // Byte 4 announces 100 bytes of data, but 16 follow the 24-byte header.
    truncated[0] = 'V', truncated[1] = 'K', truncated[2] = 'C', truncated[3] = 'D', truncated[4] = 100;
    SendRaw(path, truncated + "only a few bytes");
    // Five bytes end the request in the middle of the header.
    SendRaw(path, "VKCD\x05");

    COPYDATASTRUCT data{3, 2, const_cast<char*>("ok")};
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1002);
    EXPECT_EQ(peer.ReadLine(), "3 0 2 6f6b\n") << "nothing of the malformed requests reached the window";
}

LRESULT CALLBACK QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(CopyData, TitledWindowsListenUnderTheirCurrentTitleUntilDestroyed)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = QuietProc;
    windowClass.lpszClassName = "ListenerTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "ListenerTest", "Listen/A", 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // lstat does not follow links, so just a socket placed directly under that name counts.
    auto exists = [](const std::string& path) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    };
    std::string folder = s_runtime.Path() + "/varnek/";
    EXPECT_TRUE(exists(folder + "Listen%2FA")) << "a slash in a title stays inside the folder";
    // A new title moves the socket: the old name must vanish and the new one appear.
    ASSERT_TRUE(SetWindowTextA(window, "Listen B"));
    EXPECT_FALSE(exists(folder + "Listen%2FA"));
    EXPECT_TRUE(exists(folder + "Listen%20B"));
    DestroyWindow(window);
    EXPECT_FALSE(exists(folder + "Listen%20B"));
}

TEST_F(CopyData, NoWindowAndStaleSocketFindNothing)
{
    EXPECT_EQ(FindWindowA(nullptr, "Nobody Here"), nullptr);
    // The log functions return whether a viewer took the line, so without one the result is false.
    EXPECT_FALSE(LogWarning("nobody listens"));
    EXPECT_FALSE(SendToViewer("Nobody Here", "text", 0, nullptr));

    // A socket left behind by a process that ended without cleaning up.
    std::string folder = s_runtime.Path() + "/varnek";
    mkdir(folder.c_str(), 0700);
    std::string path = folder + "/Stale%20Window";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a Unix socket leaves its file in the folder. A name alone must therefore not count
    // as a window.
    close(fd);
    EXPECT_EQ(FindWindowA(nullptr, "Stale Window"), nullptr);
}

TEST_F(CopyData, FolderOpenToOthersIsNotUsed)
{
    Child peer(ExecutableFolder() + "/copydata-peer", {"Shared Folder"});
    ASSERT_NE(WaitForWindow("Shared Folder"), nullptr);
    std::string folder = s_runtime.Path() + "/varnek";
    // The peer keeps running, so the failed search is due to the folder's mode alone; with the
    // mode restored it is found again.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Shared Folder"), nullptr);
    // The folder is shared by the whole suite, and later tests need it private again.
    chmod(folder.c_str(), 0700);
    EXPECT_NE(FindWindowA(nullptr, "Shared Folder"), nullptr);
}

TEST_F(CopyData, LogLinesTravelWithTheirTerminatingZero)
{
    Child viewer(ExecutableFolder() + "/copydata-peer", {"Mirrlog V2"});
    ASSERT_NE(WaitForWindow("Mirrlog V2"), nullptr);
    EXPECT_TRUE(LogError("Asset %s is still allocated!", "a"));
    // "[Error]Asset a is still allocated!\n" and its zero: 36 bytes.
    EXPECT_EQ(viewer.ReadLine(), "0 0 36 5b4572726f725d417373657420612069...\n");
    // Log adds a line feed of its own, so the text arrives with two and the zero, four bytes in
    // all.
    EXPECT_TRUE(Log("x\n"));
    EXPECT_EQ(viewer.ReadLine(), "0 0 4 780a0a00\n");
}

TEST_F(CopyData, ViewerPrintsLogLinesAsTheyArrive)
{
    Child viewer(ViewerPath(), {});
    ASSERT_NE(WaitForWindow("Mirrlog V2"), nullptr);

    EXPECT_TRUE(LogError("Asset %s is still allocated!", "a"));
    // 35 bytes is the line without its terminating zero, which the viewer does not print.
    EXPECT_EQ(viewer.Read(35), "[Error]Asset a is still allocated!\n") << "no colours into a pipe";
    EXPECT_TRUE(Log("two feeds\n"));
    EXPECT_EQ(viewer.Read(11), "two feeds\n\n");
    EXPECT_TRUE(LogWarning("w"));
    EXPECT_EQ(viewer.Read(11), "[Warning]w\n");
    EXPECT_EQ(viewer.Terminate(), 0);
    EXPECT_FALSE(Log("gone"));
}

TEST_F(CopyData, ListenerThatNeverAcceptsCostsOneShortWaitAtMost)
{
    std::string folder = s_runtime.Path() + "/varnek";
    mkdir(folder.c_str(), 0700);
    std::string path = folder + "/Mirrlog%20V2";
    // The system completes connections up to the backlog by itself, so a sender can connect here
    // and then waits for an answer that does not come.
    int listener = BindUnserved(path, 4);
    ASSERT_GE(listener, 0);
    auto start = steady_clock::now();
    // Waiting anew for each of the 40 lines would add up, so the time limit below covers all of
    // them together.
    for (int line = 0; line < 40; ++line)
        EXPECT_FALSE(LogWarning("line %d", line)) << "not taken, so not sent";
    EXPECT_LT(steady_clock::now() - start, 5s);
    close(listener);
    unlink(path.c_str());
}

TEST_F(CopyData, ViewerThatStopsAnsweringIsSkippedUntilItAnswersAgain)
{
    Child viewer(ExecutableFolder() + "/copydata-peer", {"Mirrlog V2"});
    ASSERT_NE(WaitForWindow("Mirrlog V2"), nullptr);
    ASSERT_TRUE(Log("first"));
    EXPECT_EQ(viewer.ReadLine(), "0 0 7 66697273740a00\n");

    // A stopped process keeps its listening socket. The viewer is still found but does not answer.
    kill(viewer.pid, SIGSTOP);
    auto start = steady_clock::now();
    // The line is handed over, but no answer arrives in time, so it counts as not sent even though
    // the viewer prints it later.
    EXPECT_FALSE(Log("late"));
    EXPECT_LT(steady_clock::now() - start, 5s);
    // After one missed answer further lines are dropped without trying, which spares the program a
    // wait for each.
    EXPECT_FALSE(Log("dropped"));
    EXPECT_FALSE(LogError("dropped"));
    kill(viewer.pid, SIGCONT);

    EXPECT_EQ(viewer.ReadLine(), "0 0 6 6c6174650a00\n") << "the line it missed arrives late";
    // Its late answer shows it is back; from then on lines reach it again.
    bool delivered = false;
    // The moment when the late answer is noticed is not fixed, so the line is tried until one
    // attempt succeeds.
    for (int i = 0; i < 500 && !delivered; ++i) {
        delivered = Log("back");
        if (!delivered)
            usleep(10000); // waiting for the other process to answer
    }
    EXPECT_TRUE(delivered);
    EXPECT_EQ(viewer.ReadLine(), "0 0 6 6261636b0a00\n") << "lines of the hung time were not sent at all";
}

// Set by SilentProc during WM_DESTROY to what a search for its own title finds at that moment.
HWND g_foundWhileDestroyed = nullptr;

LRESULT CALLBACK SilentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // ADD_FAILURE records the failure and goes on; the asserting macros return without a value,
    // which a function with a result cannot do.
    if (message == WM_COPYDATA)
        ADD_FAILURE() << "the sender's own window received its text";
    if (message == WM_DESTROY)
        g_foundWhileDestroyed = FindWindowA(nullptr, "Sender Title");
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(CopyData, ClassFilteredSendsFindThatClassOnlyAndNeverTheSender)
{
    Child peer(ExecutableFolder() + "/copydata-peer", {"Class Peer"});
    ASSERT_NE(WaitForWindow("Class Peer"), nullptr);
    EXPECT_NE(FindWindowA("CopyDataPeer", "Class Peer"), nullptr);
    EXPECT_EQ(FindWindowA("OtherClass", "Class Peer"), nullptr);
    EXPECT_TRUE(SendToViewer("Class Peer", "x", 0, "CopyDataPeer"));
    // The text travels with its terminating zero, so "x" is two bytes.
    EXPECT_EQ(peer.ReadLine(), "0 0 2 7800\n");
    EXPECT_FALSE(SendToViewer("Class Peer", "y", 0, "OtherClass"));

    // This process's own window under the title, of another class.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SilentProc;
    windowClass.lpszClassName = "SenderClass";
    RegisterClassA(&windowClass);
    HWND own = CreateWindowExA(0, "SenderClass", "Sender Title", 0, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(FindWindowA("ViewerClass", "Sender Title"), nullptr);
    auto start = steady_clock::now();
    // The title matches this process's own window, but the class does not. A send to itself would
    // wait for an answer while nobody handles messages, hence the time check.
    EXPECT_FALSE(SendToViewer("Sender Title", "z", 0, "ViewerClass"));
    EXPECT_LT(steady_clock::now() - start, 5s);
    EXPECT_EQ(FindWindowA("SenderClass", "Sender Title"), own);
    // A window being destroyed is no longer found, though it still listens.
    g_foundWhileDestroyed = own;
    DestroyWindow(own);
    EXPECT_EQ(g_foundWhileDestroyed, nullptr);
}

TEST_F(CopyData, ViewerShowsControlBytesAsQuestionMarks)
{
    Child viewer(ViewerPath(), {});
    ASSERT_NE(WaitForWindow("Mirrlog V2"), nullptr);
    struct Case {
        const char* sent;
        const char* shown;
    };
    // Control bytes become question marks except tab and line feed; a two-byte UTF-8 control such
    // as C2 9B becomes one. Valid UTF-8 stays whole although its later bytes may lie in the
    // control range, as in E2 82 AC. In broken sequences each byte is judged alone, so E2 82 shows
    // E2 and a question mark. Literals are split after some escapes because hex digits behind them
    // would be taken in.
    const Case cases[] = {
        {"C0: \x1b[2J \a \r|", "C0: ?[2J ? ?|"},
        {"DEL and C1: \x7f \x9b"
         "31m \x80\x9f|",
         "DEL and C1: ? ?31m ??|"},
        {"C1 in UTF-8: \xc2\x9b"
         "31m \xc2\x85|",
         "C1 in UTF-8: ?31m ?|"},
        {"kept: \t \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0|",
         "kept: \t \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0|"},
        {"Latin-1: caf\xe9 \xa0\xff|", "Latin-1: caf\xe9 \xa0\xff|"},
        {"cut UTF-8: \xe2\x82 \xe2\x9b|", "cut UTF-8: \xe2? \xe2?|"},
        {"overlong: \xc0\x9b \xe0\x82\x9b|", "overlong: \xc0? \xe0??|"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Log("%s", c.sent));
        // The expected length includes the line feed that Log adds, so each Read takes exactly one
        // line and leaves the pipe empty for the next case.
        std::string shown = std::string(c.shown) + "\n";
        EXPECT_EQ(viewer.Read(shown.size()), shown) << c.sent;
    }
}

TEST_F(CopyData, ViewerHelpPrintsUsageAndExits)
{
    Child viewer(ViewerPath(), {"--help"});
    // Asking for more than the child writes makes Read go on until the end of file, so the whole
    // text is collected.
    std::string text = viewer.Read(4096);
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the beginning of the text.
    EXPECT_EQ(text.rfind("usage: mirrlog", 0), 0u) << text;
    EXPECT_EQ(viewer.WaitForExit(), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Mirrlog V2"), nullptr);

    // The complaint goes to standard error, which is why this child is started with errors
    // included.
    Child wrong(ViewerPath(), {"--frames"}, true);
    EXPECT_NE(wrong.Read(4096).find("mirrlog: unknown option --frames"), std::string::npos);
    EXPECT_EQ(wrong.WaitForExit(), 2);
}

TEST_F(CopyData, ViewerNobodyCanReachEndsWithAMessage)
{
    std::string folder = s_runtime.Path() + "/varnek";
    mkdir(folder.c_str(), 0700);
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
    };
    std::vector<Case> cases = {{"folder open to others", geteuid(), 0777}};
    // Giving a folder to another user takes root rights, so the second case is added just then.
    if (geteuid() == 0)
        cases.push_back({"folder of another user", 65534, 0700});
    for (const Case& c : cases) {
        // A group of -1 leaves the group as it is.
        ASSERT_EQ(chown(folder.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        Child viewer(ViewerPath(), {}, true);
        std::string text = viewer.Read(4096);
        EXPECT_EQ(viewer.WaitForExit(), 1) << c.what;
        EXPECT_NE(text.find("mirrlog: other programs cannot reach this viewer"), std::string::npos) << text;
    }
    // Owner and mode are put back because the remaining tests use the same folder.
    chown(folder.c_str(), geteuid(), static_cast<gid_t>(-1));
    chmod(folder.c_str(), 0700);
}

TEST_F(CopyData, ViewerEndsWhenAnotherOneIsStartingUnderItsTitle)
{
    // The other viewer is between binding its socket and listening on it,
    // which it does holding the folder's lock.
    std::string folder = s_runtime.Path() + "/varnek";
    mkdir(folder.c_str(), 0700);
    // Close-on-exec matters here: a child that inherited the descriptor would share the lock
    // instead of being held off by it.
    int lock = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string path = folder + "/Mirrlog%20V2";
    // Bound but not listening, the socket refuses connections just like a stale one; the held lock
    // is what sets it apart.
    int other = BindUnserved(path, -1);
    ASSERT_GE(other, 0);
    struct stat before;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);

    Child viewer(ViewerPath(), {}, true);
    std::string text = viewer.Read(4096);
    // The viewer has to give up by itself while the lock is still held, since nothing releases it
    // before this point.
    EXPECT_EQ(viewer.WaitForExit(), 1) << text;
    EXPECT_NE(text.find("mirrlog: "), std::string::npos) << text;
    struct stat after;
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // A viewer that took over the name would have removed the file and bound a new one, which
    // would show as another inode.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the other viewer keeps its socket";
    close(other);
    unlink(path.c_str());
    // Closing the descriptor also releases the lock.
    close(lock);
}

} // namespace
