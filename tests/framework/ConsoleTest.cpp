/*
 * Checks how the console numbers its command words, hands a line to Interpret as tokens, and
 * limits what it keeps. A subclass overriding Interpret catches the tokens, so no command has to
 * run.
 */
#include "framework/Console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingConsole : public Console {
public:
    void Interpret(std::vector<Token>& tokens, const std::string& line) override
    {
        ++calls;
        received = tokens;
        receivedLine = line;
    }
    int calls = 0;
    std::vector<Token> received;
    std::string receivedLine;
};

} // namespace

TEST(Console, CommandWordsFollowTheOperators)
{
    Console console;
    // The operators take 8 to 27; the words follow in their registration order.
    EXPECT_EQ(console.WordKind(kConsoleSet), 28);
    // Counting from 28, the sixth word is 33 and the twelfth 39.
    EXPECT_EQ(console.WordKind(kConsoleQuit), 33);
    EXPECT_EQ(console.WordKind(kConsoleInfo), 39);
}

TEST(Console, ExecuteHandsTheTokensToInterpret)
{
    RecordingConsole console;
    // A null line is ignored before Interpret is reached.
    console.Execute(nullptr);
    EXPECT_EQ(console.calls, 0);

    console.Execute("set volume 10");
    ASSERT_EQ(console.calls, 1);
    EXPECT_EQ(console.receivedLine, "set volume 10");
    ASSERT_EQ(console.received.size(), 3u);
    // A command word gets its own kind, while an unknown word such as volume is a plain
    // identifier.
    EXPECT_EQ(console.received[0].kind, console.WordKind(kConsoleSet));
    EXPECT_EQ(console.received[1].kind, TokenIdentifier);
    EXPECT_EQ(console.received[1].text, "volume");
    EXPECT_EQ(console.received[2].kind, TokenInteger);
    EXPECT_EQ(console.received[2].intValue, 10);
}

TEST(Console, KeepsTheNewest49LinesAndCutsLongOnes)
{
    Console console;
    for (int i = 1; i <= 60; ++i)
        console.Print("line " + std::to_string(i));
    ASSERT_EQ(console.Lines().size(), 49u);
    // Of 60 lines the oldest 11 are dropped.
    EXPECT_EQ(console.Lines().front(), "line 12");
    EXPECT_EQ(console.Lines().back(), "line 60");

    console.Print(std::string(5000, 'x'));
    EXPECT_EQ(console.Lines().back().size(), Console::kMaxLineLength);
}
