/*
 * Checks where the user's folders are looked for, how they are created and how a file is replaced
 * as a whole. Paths are derived from environment variables that scoped objects set for the length
 * of a case. Failures are counted through a process-wide error sink that appends to a shared list,
 * so a test clears the list, installs the sink and removes it again around the calls it watches.
 * Files and folders are made in a scratch directory.
 */
#include "platform/UserFolders.h"
#include "platform/Diagnostics.h"

#include "tests/support/ScopedVariable.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> g_reports;
// The sink receives only the text and no context, so the lines have to go into a global list.
void Collect(const char* line)
{
    g_reports.push_back(line);
}

} // namespace

TEST(UserFolders, FollowTheVariablesAndFallBackToHome)
{
    struct Case {
        UserFolder kind;
        const char* variable;
        const char* value;
        const char* expected;
    };
    // An empty or relative value counts as unset and falls back to HOME. A trailing slash is not
    // doubled: "/x/config/" gives "/x/config/quorrel". The pictures folder is used as it is,
    // without the program's name.
    const Case cases[] = {
        {UserFolder::Data, "XDG_DATA_HOME", "/x/data", "/x/data/quorrel"},
        {UserFolder::Data, "XDG_DATA_HOME", nullptr, "/home/u/.local/share/quorrel"},
        {UserFolder::Data, "XDG_DATA_HOME", "relative/data", "/home/u/.local/share/quorrel"},
        {UserFolder::Config, "XDG_CONFIG_HOME", "/x/config/", "/x/config/quorrel"},
        {UserFolder::Config, "XDG_CONFIG_HOME", "", "/home/u/.config/quorrel"},
        {UserFolder::Pictures, "XDG_PICTURES_DIR", "/x/pics", "/x/pics"},
        {UserFolder::Pictures, "XDG_PICTURES_DIR", nullptr, "/home/u/Pictures"},
    };
    ScopedVariable home("HOME", "/home/u");
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so a case cannot see the value of the one before. A null
        // value leaves the variable unset.
        ScopedVariable variable(c.variable, c.value);
        EXPECT_EQ(UserFolderPath(c.kind, "quorrel"), c.expected)
            << c.variable << "=" << (c.value ? c.value : "(unset)");
    }
    ScopedVariable noData("XDG_DATA_HOME", nullptr);
    ScopedVariable noHome("HOME", nullptr);
    // With neither variable to go by, the empty string says that there is no folder.
    EXPECT_EQ(UserFolderPath(UserFolder::Data, "quorrel"), "");
    // A relative HOME is refused as well, since the result would depend on the working directory.
    ScopedVariable relativeHome("HOME", "not/absolute");
    EXPECT_EQ(UserFolderPath(UserFolder::Pictures, nullptr), "");
}

TEST(UserFolders, MakeCreatesParentsAndRefusesAFileInTheWay)
{
    ScratchDir dir;
    std::string nested = dir.File("a/b/quorrel");
    ASSERT_TRUE(MakeUserFolder(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(MakeUserFolder(nested)) << "an existing folder is fine";

    dir.Put("file", std::string("x"));
    g_reports.clear();
    SetPlatformErrorSink(Collect);
    // Both refusals, a plain file where the folder should be and a relative path, must report one
    // line each, hence the 2 below.
    EXPECT_FALSE(MakeUserFolder(dir.File("file")));
    EXPECT_FALSE(MakeUserFolder("relative/path"));
    SetPlatformErrorSink(nullptr);
    EXPECT_EQ(g_reports.size(), 2u);
}

TEST(UserFolders, ReplacingWriteLeavesOldOrNewNeverAPart)
{
    ScratchDir dir;
    std::string path = dir.Put("table", std::string("old contents"));
    // The length is passed separately and leaves out the terminating null, so the file holds
    // exactly three bytes.
    ASSERT_TRUE(WriteFileReplacing(path, "new", 3));
    EXPECT_EQ(ScratchDir::Bytes(path), std::vector<unsigned char>({'n', 'e', 'w'}));

    // A crash between the write and the rename leaves the old file whole and
    // a temporary file that listings recognise.
    SetReplaceHook([](const char*) { return false; });
    SetPlatformErrorSink(Collect);
    g_reports.clear();
    EXPECT_FALSE(WriteFileReplacing(path, "newer contents", 14));
    // Hook and sink apply to the whole process, so they are taken off before the checks; the hook
    // would otherwise stop later writes before their rename too.
    SetReplaceHook(nullptr);
    SetPlatformErrorSink(nullptr);
    EXPECT_EQ(ScratchDir::Bytes(path), std::vector<unsigned char>({'n', 'e', 'w'}));
    EXPECT_EQ(g_reports.size(), 1u);
    int temporaries = 0;
    // Apart from the table itself, the folder may hold only the one temporary file of the
    // interrupted write.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        std::string name = entry.path().filename().string();
        if (name != "table") {
            EXPECT_TRUE(IsReplaceTemporary(name)) << name;
            ++temporaries;
        }
    }
    EXPECT_EQ(temporaries, 1);
    EXPECT_FALSE(IsReplaceTemporary("table"));

    // A folder that does not exist: failure, nothing created.
    SetPlatformErrorSink(Collect);
    EXPECT_FALSE(WriteFileReplacing(dir.File("missing/table"), "x", 1));
    SetPlatformErrorSink(nullptr);
    // The missing parent must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}
