#include "game/ScreenshotPath.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets or unsets an environment variable for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(ScreenshotPath, BesideTheProgramWhileItsFolderIsWritable)
{
    ScratchDir dir;
    EnvOverride pictures("XDG_PICTURES_DIR", dir.File("pictures").c_str());
    const std::string program = dir.File("program") + "/";
    std::filesystem::create_directories(program);
    EXPECT_EQ(ChooseScreenshotPath(program, 3), program + "shot3.tga");
    // Finding out leaves no file behind and spares one that is there.
    EXPECT_FALSE(std::filesystem::exists(program + "shot3.tga"));
    dir.Put("program/shot4.tga", std::string("old"));
    EXPECT_EQ(ChooseScreenshotPath(program, 4), program + "shot4.tga");
    EXPECT_EQ(std::filesystem::file_size(program + "shot4.tga"), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("pictures")));
}

TEST(ScreenshotPath, IntoThePicturesFolderWhenTheProgramsIsNotWritable)
{
    ScratchDir dir;
    // A folder that does not exist cannot be written to, whoever runs this.
    const std::string program = dir.File("gone") + "/";
    {
        EnvOverride pictures("XDG_PICTURES_DIR", dir.File("my pictures/shots").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 7), dir.File("my pictures/shots") + "/shot7.tga");
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("my pictures/shots")));
    }
    {
        EnvOverride pictures("XDG_PICTURES_DIR", nullptr);
        EnvOverride home("HOME", dir.File("home").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 1), dir.File("home") + "/Pictures/shot1.tga");
    }
    {
        // No pictures folder, or one that cannot be made: no path at all.
        EnvOverride pictures("XDG_PICTURES_DIR", nullptr);
        EnvOverride home("HOME", nullptr);
        EXPECT_EQ(ChooseScreenshotPath(program, 1), "");
        dir.Put("file", std::string("x"));
        EnvOverride blocked("XDG_PICTURES_DIR", dir.File("file/below").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 1), "");
    }
}
