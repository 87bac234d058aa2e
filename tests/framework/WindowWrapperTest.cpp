// Binding window objects to windows through the creation hook.
#include "support/VtableSlot.h"

#include "framework/LogCapture.h"
#include "framework/WindowWrapper.h"
#include "platform/Win32Env.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Mapping.h"
#include "platform/Win32Module.h"
#include "platform/Win32Process.h"
#include "platform/Win32Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::vector<UINT> classProcMessages;

LRESULT CALLBACK ClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER)
        classProcMessages.push_back(message);
    if (message == WM_USER + 2)
        return 77;
    return DefWindowProcA(window, message, wParam, lParam);
}

const char* WrapperClass()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ClassProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QNCWndTest";
        registered = RegisterClassA(&windowClass) != 0;
    }
    return "QNCWndTest";
}

class RecordingWnd : public QNCWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 1) {
            seenWParam = wParam;
            seenLParam = lParam;
            return 42;
        }
        return QNCWnd::WindowProc(message, wParam, lParam);
    }
    WPARAM seenWParam = 0;
    LPARAM seenLParam = 0;
};

HWND CreatePlain()
{
    return CreateWindowExA(0, WrapperClass(), "plain", 0, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

} // namespace

TEST(WindowWrapper, WindowProcKeepsSlot21)
{
    EXPECT_EQ(SlotAfterDestructor(&QNCWnd::WindowProc), 21);
}

TEST(WindowWrapper, AnnouncedWindowIsBoundAndSubclassed)
{
    classProcMessages.clear();
    RecordingWnd object;
    HWND window =
        object.Create(0, WrapperClass(), "bound", 0, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.GetWindow(), window);
    EXPECT_EQ(FindPairObject(window), &object);
#ifdef _WIN32
    // The program reaches the library's functions through import stubs of
    // its own, so the procedure's address is the library's, not the stub's.
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(GetWindowLongPtrA(window, GWLP_WNDPROC)), &owner));
    EXPECT_EQ(owner, GetModuleHandleA("varnek.dll"));
#else
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&QNCWnd::CommonWindowProc));
#endif
    EXPECT_EQ(object.OldWindowProc(), &ClassProc);

    // Messages reach the object's WindowProc and are recorded.
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 5, 6), 42);
    EXPECT_EQ(object.seenWParam, 5u);
    EXPECT_EQ(object.seenLParam, 6);
    EXPECT_EQ(object.PreviousMessage().message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(object.PreviousMessage().hwnd, window);
    // What the object does not handle goes on to the class's procedure.
    EXPECT_EQ(SendMessageA(window, WM_USER + 2, 0, 0), 77);
    EXPECT_EQ(classProcMessages, (std::vector<UINT>{WM_USER + 2}));

    // A window nobody announced stays as it was.
    HWND plain = CreatePlain();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindPairObject(plain), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(plain, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ClassProc));

    DestroyWindow(plain);
    DestroyWindow(window);
}

TEST(WindowWrapper, RebindingAnObjectIsReportedAndAWindowOutlivingItsObjectIsSafe)
{
    auto* object = new RecordingWnd;
    HWND first =
        object->Create(0, WrapperClass(), "first", 0, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr));
    ASSERT_NE(first, nullptr);
    ScopedLogCapture log;
    HWND second =
        object->Create(0, WrapperClass(), "second", 0, 0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(log.Count("OVERRIDE HWND!!!!\n\n"), 1u);
    EXPECT_EQ(object->GetWindow(), second);
    // The first window still names the object, which no longer owns it.
    EXPECT_EQ(SendMessageA(first, WM_USER + 1, 1, 1), 0);

    delete object;
    EXPECT_EQ(FindPairObject(second), nullptr);
    EXPECT_EQ(SendMessageA(second, WM_USER + 1, 1, 1), 0); // DefWindowProcA
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST(WindowWrapper, SlotAndTableArePublishedForEveryCopy)
{
    RecordingWnd object;
    object.AnnounceCreation();
    char text[32];
    ASSERT_GT(GetEnvironmentVariableA("QNCWnd-CreatingWnd", text, sizeof text), 0u);
    auto* slot = reinterpret_cast<QNCWnd**>(static_cast<uintptr_t>(std::strtoull(text, nullptr, 10)));
    EXPECT_EQ(*slot, &object);
    *slot = nullptr;

    QNCWndPairTable* table = FindPairTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(FindPairTable(), table);
    char name[64];
    std::snprintf(name, sizeof name, "QN_CWND_HELPER_%0x", static_cast<unsigned>(GetCurrentProcessId()));
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    ASSERT_NE(mapping, nullptr);
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    QNCWndPairTable* published = nullptr;
    std::memcpy(&published, view, sizeof published);
    EXPECT_EQ(published, table);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

#ifndef _WIN32
// The mapping's owner and rights are the Linux emulation's own checks.
namespace {

// Another local user creates the pair-table mapping of this process before
// its first window is bound: a valid header, an address of their choice,
// and an owner or a mode that gives them away. To be run in a process whose
// wrapper has not looked for its table yet. Exit code 0: refused with a log
// line; 1: the planted table was adopted; 2: refused without a word;
// 3: could not plant.
[[noreturn]] void PlantTableAndLookItUp(uid_t owner, mode_t mode)
{
    static QNCWndPairTable decoy = {nullptr, nullptr};
    char name[64];
    std::snprintf(name, sizeof name, "QN_CWND_HELPER_%0x", static_cast<unsigned>(GetCurrentProcessId()));
    HANDLE planted =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(QNCWndPairTable*), name);
    void* view = planted != nullptr ? MapViewOfFile(planted, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (view == nullptr)
        std::_Exit(3);
    QNCWndPairTable* address = &decoy;
    std::memcpy(view, &address, sizeof address);
    UnmapViewOfFile(view);
    const std::string systemName = "/varnek." + std::to_string(getuid()) + "." + name;
    int fd = shm_open(systemName.c_str(), O_RDWR, 0);
    if (fd < 0 || fchown(fd, owner, static_cast<gid_t>(-1)) != 0 || fchmod(fd, mode) != 0)
        std::_Exit(3);
    close(fd);

    ScopedLogCapture log;
    QNCWndPairTable* table = FindPairTable();
    shm_unlink(systemName.c_str());
    if (table == &decoy)
        std::_Exit(1);
    std::string line = std::string("[Error]QNCWnd: the mapping ") + name + " is not this user's own; no pair table\n";
    std::_Exit(table == nullptr && log.Count(line) == 1 ? 0 : 2);
}

} // namespace

TEST(WindowWrapperDeathTest, PlantedPairTableIsRefused)
{
    // Each case in a fresh process of its own, which has no table yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* note = "belongs to another user or is open to others; refused";
    EXPECT_EXIT(PlantTableAndLookItUp(geteuid(), 0620), ::testing::ExitedWithCode(0), note) << "group-writable";
    EXPECT_EXIT(PlantTableAndLookItUp(geteuid(), 0602), ::testing::ExitedWithCode(0), note) << "world-writable";
    if (geteuid() == 0) {
        EXPECT_EXIT(PlantTableAndLookItUp(65534, 0600), ::testing::ExitedWithCode(0), note) << "another owner";
    }
}
#endif // _WIN32
