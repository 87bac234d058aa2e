#include "game/player/Settings.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/KeyCodes.h"
#include "game/player/KeyBindings.h"
#include "support/ScratchDir.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Text(const std::string& path)
{
    auto bytes = ScratchDir::Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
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
    saved.Set("key_left", "30");
    saved.Set("key_right", "32");
    saved.Set("key_space", "255");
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

// A key setting holds a scan code 1..255 in decimal: anything else is
// refused with its line number and never written back. One key bound to
// two actions (also through a default binding) is said, with the line.
TEST(Settings, KeyCodesOutOfRangeAreRefusedAndSharedKeysReported)
{
    const struct {
        const char* value;
        bool taken;
    } cases[] = {{"30", true},  {"255", true}, {"1", true},     {"0", false}, {"256", false}, {"99999", false},
                 {"-1", false}, {"+5", false}, {"0x1E", false}, {"", false},  {" 30", false}, {"30\x01", false}};
    for (const auto& c : cases) {
        VariableRegistry variables;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ParseSettings(std::string("# keys\nkey_left=") + c.value + "\n", "settings", variables),
                  c.taken ? 0 : 1)
            << c.value;
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(variables.Get("key_left") != nullptr, c.taken) << c.value;
        if (!c.taken) {
            EXPECT_NE(errors.find("settings line 2: key_left="), std::string::npos) << errors;
            EXPECT_NE(errors.find("is no key code (1 to 255); skipped"), std::string::npos) << errors;
            EXPECT_EQ(errors.find('\x01'), std::string::npos) << errors;
        }
    }

    VariableRegistry variables;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ParseSettings("key_left=57\nvolume=3\nkey_right=57\n", "settings", variables), 3);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("settings line 3: key 57 is bound to both key_left and key_right"), std::string::npos)
        << errors;
    // Space keeps its default key, 57, as well.
    EXPECT_NE(errors.find("settings line 1: key 57 is bound to both key_left and key_space"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("settings line 3: key 57 is bound to both key_right and key_space"), std::string::npos)
        << errors;

    // A value set from the console that is no key code stays out of the file.
    variables.Set("key_space", "0");
    const std::string text = FormatSettings(variables);
    EXPECT_NE(text.find("\nkey_left=57\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("key_space"), std::string::npos) << text;
}

// Names are Windows-1252 in the game (and in the tables of best results)
// and UTF-8 in the settings file; a file from before, holding the bytes
// themselves, still reads. A setting name full of control bytes is echoed
// with them replaced, and cut when long.
TEST(Settings, TextIsUtf8InTheFileAndNamesAreEchoedPrintable)
{
    ScratchHome home;
    VariableRegistry saved;
    // 0x81 is no character of Windows-1252: it is kept as the control
    // character of its number.
    saved.Set("player_name", "J\xFCrgen \x80\x81");
    ASSERT_TRUE(SaveSettingsFile(SettingsPath(), saved));
    EXPECT_NE(Text(SettingsPath()).find("\nplayer_name=J\xC3\xBCrgen \xE2\x82\xAC\xC2\x81\n"), std::string::npos);
    VariableRegistry loaded;
    ASSERT_TRUE(LoadSettingsFile(SettingsPath(), loaded));
    EXPECT_EQ(*loaded.Get("player_name"), "J\xFCrgen \x80\x81");

    VariableRegistry variables;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ParseSettings("player_name=Ren\xE9\n"
                            "\x1B[31mred\x07" +
                                std::string(100, 'x') + "=1\n",
                            "settings", variables),
              1);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(*variables.Get("player_name"), "Ren\xE9");
    EXPECT_NE(errors.find("settings line 2: no setting is called \"?[31mred?xxx"), std::string::npos) << errors;
    EXPECT_EQ(errors.find_first_of("\x1B\x07"), std::string::npos) << errors;
    EXPECT_NE(errors.find("x...\""), std::string::npos) << errors;
    EXPECT_LT(errors.size(), 160u) << errors;
}

// A settings file past 64 KiB is read whole; one past the cap of 1 MiB is
// read up to its last whole line before the cap, and the cut is said.
TEST(Settings, LargeFilesAreReadWholeOrTheCutIsSaid)
{
    ScratchHome home;
    const std::string comments = std::string(70000, '#') + "\n";
    WriteText(SettingsPath(), comments + "volume=40\n");
    VariableRegistry variables;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadSettingsFile(SettingsPath(), variables));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(variables.Get("volume"), nullptr);
    EXPECT_EQ(*variables.Get("volume"), "40");

    std::string big;
    for (int i = 0; i < 15; ++i)
        big += comments;
    WriteText(SettingsPath(), "volume=10\n" + big + "attract=0\n" + big);
    VariableRegistry cut;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadSettingsFile(SettingsPath(), cut));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("is larger than 1048576 bytes; it is read up to line 15, the rest is left out"),
              std::string::npos)
        << errors;
    EXPECT_EQ(*cut.Get("volume"), "10");
    EXPECT_EQ(cut.Get("attract"), nullptr);
}

// A value that holds for this run only (the renderer given on the command
// line, the software renderer standing in for one that could not start)
// never replaces the player's choice in the file; a choice the player makes
// afterwards is saved.
TEST(Settings, RunOnlyValuesKeepThePlayersChoice)
{
    ScratchHome home;
    WriteText(SettingsPath(), "renderer=glgfxdrv.dll\nvolume=50\n");
    VariableRegistry variables;
    SettingsKeeper keeper;
    ASSERT_TRUE(keeper.Load(variables));
    variables.Set("renderer", "other.dll"); // --renderer other.dll
    keeper.KeepForThisRunOnly("renderer", "other.dll");
    variables.Set("renderer", "gfxdrv.dll"); // which could not start either
    keeper.KeepForThisRunOnly("renderer", "gfxdrv.dll");
    EXPECT_FALSE(keeper.SaveIfChanged(variables));
    variables.Set("volume", "60");
    EXPECT_TRUE(keeper.SaveIfChanged(variables));
    EXPECT_EQ(Text(keeper.Path()).find("renderer=gfxdrv"), std::string::npos) << Text(keeper.Path());
    EXPECT_NE(Text(keeper.Path()).find("\nvolume=60\n"), std::string::npos) << Text(keeper.Path());
    EXPECT_NE(Text(keeper.Path()).find("\nrenderer=glgfxdrv.dll\n"), std::string::npos) << Text(keeper.Path());

    // Chosen on the settings screen, fallen back for this run.
    variables.Set("renderer", "gfxdrv.dll");
    keeper.KeepForThisRunOnly("renderer", "gfxdrv.dll", "wanted.dll");
    EXPECT_TRUE(keeper.SaveIfChanged(variables));
    EXPECT_NE(Text(keeper.Path()).find("\nrenderer=wanted.dll\n"), std::string::npos) << Text(keeper.Path());

    // The player's own choice later is saved, also when it is the value the
    // run-only one had.
    variables.Set("renderer", "glgfxdrv.dll");
    EXPECT_TRUE(keeper.SaveIfChanged(variables));
    variables.Set("renderer", "gfxdrv.dll");
    EXPECT_TRUE(keeper.SaveIfChanged(variables));
    EXPECT_NE(Text(keeper.Path()).find("\nrenderer=gfxdrv.dll\n"), std::string::npos) << Text(keeper.Path());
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
