// Environment variables and named mappings the window wrapper shares
// between the copies of its code.
#include "platform/Win32Env.h"
#include "platform/Win32Error.h"
#include "platform/Win32Handle.h"
#include "platform/Win32Mapping.h"
#include "platform/Win32Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(PlatformEnvironment, SetGetAndRemove)
{
    ASSERT_TRUE(SetEnvironmentVariableA("VarnekTest-Var", "12345"));
    char buffer[16];
    // On success the count leaves out the terminating zero: 5 for "12345". The four-character room
    // in the small buffer below is one short, and there the result is 6.
    EXPECT_EQ(GetEnvironmentVariableA("VarnekTest-Var", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "12345");

    // Too small: nothing copied, the size needed with the zero returned.
    char small[5] = "xxxx";
    EXPECT_EQ(GetEnvironmentVariableA("VarnekTest-Var", small, sizeof small), 6u);
    EXPECT_STREQ(small, "xxxx");

    // A null value removes the variable. The zero returned afterwards could also mean an empty
    // value, so the last error is what tells them apart.
    ASSERT_TRUE(SetEnvironmentVariableA("VarnekTest-Var", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("VarnekTest-Var", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    // The equals sign separates name from value in an environment entry, so it cannot be part of a
    // name.
    EXPECT_FALSE(SetEnvironmentVariableA("a=b", "1"));
    EXPECT_FALSE(SetEnvironmentVariableA("", "1"));
}

TEST(PlatformMapping, NamedMappingIsSharedUntilItsLastHandleCloses)
{
    // Slashes and blanks in a name must not reach the system as such.
    const std::string name = "Varnek/Test mapping " + std::to_string(GetCurrentProcessId());
    // The process id in the name keeps parallel runs apart, and this confirms that nothing by that
    // name exists yet.
    ASSERT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);

    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str());
    ASSERT_NE(created, nullptr);
    // New and existing mappings both return a handle, so only the last error distinguishes them,
    // and it has to be read before another call changes it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // A length of zero maps the whole object, which starts out filled with zeros.
    auto* writable = static_cast<uint64_t*>(MapViewOfFile(created, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(writable, nullptr);
    EXPECT_EQ(*writable, 0u);
    *writable = 0x1122334455667788ull;

    // The second create must join the existing object without clearing it; the value written above
    // is read back through the reader below.
    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    HANDLE reader = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(reader, nullptr);
    // A read-only handle gives no writable view.
    EXPECT_EQ(MapViewOfFile(reader, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    // Nothing beyond the mapping's size.
    EXPECT_EQ(MapViewOfFile(reader, FILE_MAP_READ, 0, 4, 8), nullptr);
    // Eight bytes from offset 0 just fit, while the refused view above would have ended at byte
    // 12.
    auto* readable = static_cast<const uint64_t*>(MapViewOfFile(reader, FILE_MAP_READ, 0, 0, 8));
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(*readable, 0x1122334455667788ull);

    EXPECT_TRUE(UnmapViewOfFile(readable));
    // The address stopped being a view with the first unmap, so a repeat must fail.
    EXPECT_FALSE(UnmapViewOfFile(readable));
    EXPECT_TRUE(UnmapViewOfFile(writable));
    EXPECT_TRUE(CloseHandle(reader));
    EXPECT_TRUE(CloseHandle(again));
    // Two of three handles are closed, and the first still holds the name. This open adds another,
    // which must be closed as well before the name can vanish.
    HANDLE late = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    EXPECT_NE(late, nullptr) << "one handle is still open";
    EXPECT_TRUE(CloseHandle(late));
    EXPECT_TRUE(CloseHandle(created));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
}

TEST(PlatformMapping, RefusesWhatItCannotBack)
{
    // Without a file behind it, a mapping of size zero has nothing to take its size from.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "VarnekTest-Empty"), nullptr);
    // Only INVALID_HANDLE_VALUE asks for memory without a file; a null handle does not stand for
    // it.
    EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 4, "VarnekTest-File"), nullptr);
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
}

TEST(PlatformMapping, ObjectOthersMayWriteIsRefusedAndLeftAlone)
{
    // Another user cannot create it 0600 as ours, but as one that we may
    // open, with contents of their choosing: here our own, opened up.
    const std::string name = "VarnekTest-Planted-" + std::to_string(GetCurrentProcessId());
    HANDLE planted = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str());
    ASSERT_NE(planted, nullptr);
    // This has to match the name the mapping code gives the system, or the shm_open below finds
    // nothing. For user 1000 it begins "/varnek.1000.VarnekTest-Planted-".
    const std::string systemName = "/varnek." + std::to_string(getuid()) + "." + name;
    int fd = shm_open(systemName.c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The mode argument of shm_open counts only when it creates an object, so the permissions are
    // widened separately here.
    ASSERT_EQ(fchmod(fd, 0666), 0);

    // Even reading is refused, and although this process owns the object: the write permission for
    // others is enough.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    struct stat info;
    // Linux shows shared memory objects under /dev/shm, so a successful stat proves that the
    // refused create left the name in place.
    EXPECT_EQ(stat(("/dev/shm" + systemName).c_str(), &info), 0) << "not removed: it is not ours";
    close(fd);
    // The handle stays open until here so that the object exists throughout the checks.
    EXPECT_TRUE(CloseHandle(planted));
}
