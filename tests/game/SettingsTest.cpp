#include "game/Settings.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/KeyCodes.h"
#include "game/KeyBindings.h"
#include "support/ScratchDir.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const std::string& path)
{
    auto bytes = ScratchDir::Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Every setting written is read back as it was; variables that are no
// settings stay out of the file. The file lands in the user's config folder.
TEST(Settings, RoundTripThroughTheConfigFolder)
{
    ScratchHome home;
    EXPECT_EQ(SettingsPath(), home.ConfigFolder() + "/settings");
    VariableRegistry saved;
    for (size_t i = 0; i < kSettingCount; ++i)
        saved.Set(kSettingNames[i], std::string("value ") + std::to_string(i) + " = with blanks");
    saved.Set("volume", "35");
    saved.Set("renderer", "glgfxdrv.dll");
    saved.Set("scratch", "not kept");
    ASSERT_TRUE(SaveSettingsFile(SettingsPath(), saved));

    VariableRegistry loaded;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadSettingsFile(SettingsPath(), loaded));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (size_t i = 0; i < kSettingCount; ++i) {
        ASSERT_NE(loaded.Get(kSettingNames[i]), nullptr) << kSettingNames[i];
        EXPECT_EQ(*loaded.Get(kSettingNames[i]), *saved.Get(kSettingNames[i]));
    }
    EXPECT_EQ(loaded.Get("scratch"), nullptr);
    EXPECT_EQ(Text(SettingsPath()).find("scratch"), std::string::npos);
}

// Lines are read as the console reads name=value; a line that is not one,
// or names no setting, is reported with its number and skipped, and the
// lines around it still count.
TEST(Settings, BadLinesAreReportedWithTheirNumbers)
{
    VariableRegistry variables;
    const std::string text = "volume=40\n"
                             "nonsense\n"
                             "=5\n"
                             "colour=red\n"
                             "# a comment\n"
                             "\n"
                             "key_left=30\r\n"
                             "player_name=a=b";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ParseSettings(text, "settings", variables), 3);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("settings line 2:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("settings line 3:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("settings line 4: no setting is called \"colour\""), std::string::npos) << errors;
    EXPECT_EQ(errors.find("line 1:"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("line 5:"), std::string::npos) << errors;
    EXPECT_EQ(*variables.Get("volume"), "40");
    EXPECT_EQ(*variables.Get("key_left"), "30");
    EXPECT_EQ(*variables.Get("player_name"), "a=b");
    EXPECT_EQ(variables.Get("colour"), nullptr);
}

// The keeper writes the file when a setting changed, and only then.
TEST(Settings, SavedWhenASettingChanges)
{
    ScratchHome home;
    VariableRegistry variables;
    SettingsKeeper keeper;
    ASSERT_TRUE(keeper.Load(variables)); // no file yet: nothing to read
    EXPECT_FALSE(keeper.SaveIfChanged(variables));
    variables.Set("console_only", "1");
    EXPECT_FALSE(keeper.SaveIfChanged(variables));
    variables.Set("volume", "70");
    EXPECT_TRUE(keeper.SaveIfChanged(variables));
    EXPECT_NE(Text(keeper.Path()).find("\nvolume=70\n"), std::string::npos);
    EXPECT_FALSE(keeper.SaveIfChanged(variables));

    VariableRegistry next;
    SettingsKeeper again;
    ASSERT_TRUE(again.Load(next));
    EXPECT_EQ(*next.Get("volume"), "70");
    EXPECT_FALSE(again.SaveIfChanged(next));
}

// The bindings live in key_left, key_right and key_space; a value that is
// no key code leaves the binding as it was.
TEST(KeyBindings, ComeFromTheVariables)
{
    ResetKeyBindings();
    VariableRegistry variables;
    variables.Set("key_left", "30");
    variables.Set("key_right", "0");
    variables.Set("key_space", "x");
    LoadKeyBindings(variables);
    EXPECT_EQ(BoundKey(GameAction::Left), kKeyA);
    EXPECT_EQ(BoundKey(GameAction::Right), kKeyRight);
    EXPECT_EQ(BoundKey(GameAction::Space), kKeySpace);
    EXPECT_FALSE(BindKey(GameAction::Space, 256));
    EXPECT_TRUE(BindKey(GameAction::Space, kKeyEnter));
    StoreKeyBindings(variables);
    EXPECT_EQ(*variables.Get("key_space"), "28");
    EXPECT_EQ(*variables.Get("key_right"), "205");
    EXPECT_EQ(KeyName(kKeyA), "A");
    EXPECT_EQ(KeyName(kKey0), "0");
    EXPECT_EQ(KeyName(kKeyM), "M");
    EXPECT_EQ(KeyName(kKeyLeft), "LEFT");
    EXPECT_EQ(KeyName(kKeyF3), "KEY 61");
    ResetKeyBindings();
}
