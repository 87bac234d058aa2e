#include "game/player/ScreenshotPath.h"
#include "support/ScopedVariable.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(ScreenshotPath, BesideTheProgramWhileItsFolderIsWritable)
{
    ScratchDir dir;
    ScopedVariable pictures("XDG_PICTURES_DIR", dir.File("pictures").c_str());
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

// The pictures folder comes from the XDG variables; Windows asks the shell.
#ifndef _WIN32
TEST(ScreenshotPath, IntoThePicturesFolderWhenTheProgramsIsNotWritable)
{
    ScratchDir dir;
    // A folder that does not exist cannot be written to, whoever runs this.
    const std::string program = dir.File("gone") + "/";
    {
        ScopedVariable pictures("XDG_PICTURES_DIR", dir.File("my pictures/shots").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 7), dir.File("my pictures/shots") + "/shot7.tga");
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("my pictures/shots")));
    }
    {
        ScopedVariable pictures("XDG_PICTURES_DIR", nullptr);
        ScopedVariable home("HOME", dir.File("home").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 1), dir.File("home") + "/Pictures/shot1.tga");
    }
    {
        // No pictures folder, or one that cannot be made: no path at all.
        ScopedVariable pictures("XDG_PICTURES_DIR", nullptr);
        ScopedVariable home("HOME", nullptr);
        EXPECT_EQ(ChooseScreenshotPath(program, 1), "");
        dir.Put("file", std::string("x"));
        ScopedVariable blocked("XDG_PICTURES_DIR", dir.File("file/below").c_str());
        EXPECT_EQ(ChooseScreenshotPath(program, 1), "");
    }
}
#endif // _WIN32
