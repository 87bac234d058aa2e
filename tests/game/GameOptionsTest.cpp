/*
 * Checks that command line arguments become game options, or are refused with a message. One test
 * reads back the parsed fields of two accepted lines, and the other runs a table of lines with one
 * fault each.
 */
#include "game/GameOptions.h"

#include <gtest/gtest.h>

TEST(GameOptions, ParsesEveryOption)
{
    GameOptions options;
    std::string error;
    // Input actions are separated by semicolons, each being a pass number, a kind and a value:
    // "3:tap:P" taps P in pass 3. ASSERT stops here on failure, since the fields below would mean
    // nothing.
    ASSERT_TRUE(ParseGameOptions({"--frames", "120", "--fixed-delta", "0.02", "--seed", "7", "--input",
                                  "3:tap:P;10:text:12;11:down:Left;20:up:Left", "--renderer", "glgfxdrv.dll"},
                                 options, error))
        << error;
    EXPECT_EQ(options.frames, 120);
    EXPECT_DOUBLE_EQ(options.fixedDelta, 0.02);
    EXPECT_TRUE(options.hasSeed);
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.renderer, "glgfxdrv.dll");
    const std::vector<ScriptedAction>& actions = options.input;
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].pass, 3);
    EXPECT_EQ(actions[0].kind, ScriptedAction::kTap);
    EXPECT_EQ(actions[0].value, "P");
    EXPECT_EQ(actions[1].kind, ScriptedAction::kText);
    // The value of a text action stays a string, even when it consists of digits.
    EXPECT_EQ(actions[1].value, "12");
    EXPECT_EQ(actions[3].kind, ScriptedAction::kUp);

    GameOptions dump;
    ASSERT_TRUE(ParseGameOptions({"--dump-road", "12", "300"}, dump, error));
    EXPECT_TRUE(dump.dumpRoad);
    EXPECT_EQ(dump.dumpRoadNumber, 12);
    EXPECT_EQ(dump.dumpRows, 300);
}

TEST(GameOptions, RejectsBadArgumentsWithAReason)
{
    // The faults include missing values, trailing characters as in "12x", a zero time step and a
    // seed above 4294967295, the largest 32-bit number.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--fixed-delta", "0"},
        {"--fixed-delta", "abc"},
        {"--seed", "99999999999"},
        {"--dump-road", "1"},
        {"--dump-road", "1", "x"},
        {"--input", "5:press:P"},
        {"--input", "x:tap:P"},
        {"--input", "5:tap:"},
        {"--bogus"},
        {"--renderer"},
        {"--renderer", ""},
        {"--renderer", "../x/glgfxdrv.dll"}, // a renderer is the program's own, named by file name
        {"--renderer", "/tmp/x.so"},
        {"--renderer", "C:x.dll"},
        {"--input", "5:tap:Escpe"},
        {"--input", "1:tap:P;5:up:Leftt"}, // unknown key names
    };
    for (const auto& args : bad) {
        GameOptions options;
        // Declared anew for each case, so that a message left by an earlier one cannot satisfy the
        // check for a reason.
        std::string error;
        EXPECT_FALSE(ParseGameOptions(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}
