/*
 * Feeds short texts to the tokenizer and compares kind and text of each token, then checks
 * registered symbols, number values and the logged error for a broken constant. ExpectTokens does
 * the comparing, and the fixture collects log lines so that a test can also demand silence.
 * Registered symbols stay in the tokenizer and change later results, so each test starts with a
 * fresh one from the fixture. A last table covers the separate text to integer conversion.
 */
#include "imaging/Tokenizer.h"
#include "framework/Log.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    int32_t kind;
    std::string text;
};

// The size assertion leaves just this helper, which keeps the loop from running past the shorter
// list; the calling test goes on.
void ExpectTokens(const std::vector<Token>& tokens, const std::vector<Expected>& expected, const std::string& input)
{
    ASSERT_EQ(tokens.size(), expected.size()) << input;
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << input << " token " << i;
        EXPECT_EQ(tokens[i].text, expected[i].text) << input << " token " << i;
    }
}

// The capture holds a pointer to the running fixture, so TearDown has to remove it before the
// object is destroyed.
class TokenizerTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogCapture(&TokenizerTest::Capture, this); }
    void TearDown() override { SetLogCapture(nullptr, nullptr); }
    static void Capture(const char* line, void* self) { static_cast<TokenizerTest*>(self)->lines.push_back(line); }

    Tokenizer tokenizer;
    std::vector<std::string> lines;
};

TEST_F(TokenizerTest, RegisteredWordsStartAfterTheOperators)
{
    const char* words[] = {"set",  "inc",   "dec",  "erase", "toggle", "quit",
                           "help", "sound", "play", "stop",  "loop",   "info"};
    // The first free kind is 28, so the twelve words get 28 to 39.
    int32_t kind = TokenFirstRegistered;
    for (const char* word : words)
        EXPECT_EQ(tokenizer.AddSymbol(word), kind++) << word;
    // Registering a word again returns its old kind and raises its use count.
    EXPECT_EQ(tokenizer.AddSymbol("set"), 28);
    EXPECT_EQ(tokenizer.Symbols().at("set").useCount, 2);
    // A kind may be chosen by the caller, and automatic numbering then continues above it.
    EXPECT_EQ(tokenizer.AddSymbol("bang", 99), 99);
    EXPECT_EQ(tokenizer.AddSymbol("next"), 100);

    auto tokens = tokenizer.Tokenize("set volume 10");
    ExpectTokens(tokens, {{28, "set"}, {TokenIdentifier, "volume"}, {TokenInteger, "10"}}, "set volume 10");
    EXPECT_EQ(tokens[2].intValue, 10);
    EXPECT_EQ(tokenizer.Tokenize("info")[0].kind, 39);
}

TEST_F(TokenizerTest, TokenKindsByExample)
{
    struct Case {
        std::string input;
        std::vector<Expected> tokens;
    } cases[] = {
        {"x=-1.5;", {{1, "x"}, {24, "="}, {17, "-"}, {3, "1.5"}, {18, ";"}}},
        {"\"a\\\"b\"", {{4, "a\"b"}}},
        {"\"\\n\\r\\t\\\\\\q\"", {{4, "\n\r\t\\q"}}},
        {"\"open", {{4, "open"}}},
        {"\"end\\", {{4, "end"}}},
        {"// note\r\nx", {{7, "// note"}, {6, "\n"}, {1, "x"}}},
        {"/* a */b", {{7, "/* a */"}, {1, "b"}}},
        {"/* open", {{7, "/* open*/"}}},
        {"/*/", {{7, "/*/*/"}}},
        {"a\rb\nc\r\n\n", {{1, "a"}, {6, "\n"}, {1, "b"}, {6, "\n"}, {1, "c"}, {6, "\n"}, {6, "\n"}}},
        {"~", {{5, "~"}}},
        {"stra\xDF"
         "e",
         {{1, "stra\xDF"
              "e"}}},
        {"\xC4rger_2 \xE9", {{1, "\xC4rger_2"}, {5, "\xE9"}}},
        {"3abc", {{2, "3"}, {1, "abc"}}},
        {"1.2.3 .5", {{3, "1.2.3"}, {15, "."}, {2, "5"}}},
        {"a/b\t(c)", {{1, "a"}, {21, "/"}, {1, "b"}, {8, "("}, {1, "c"}, {9, ")"}}},
        {"[]{}:+,*|#<>!",
         {{10, "["},
          {11, "]"},
          {12, "{"},
          {13, "}"},
          {14, ":"},
          {16, "+"},
          {19, ","},
          {20, "*"},
          {22, "|"},
          {23, "#"},
          {25, "<"},
          {26, ">"},
          {27, "!"}}},
    };
    for (const Case& c : cases)
        ExpectTokens(tokenizer.Tokenize(c.input), c.tokens, c.input);
    // Unclosed strings and comments pass without a log line.
    EXPECT_TRUE(lines.empty());
}

TEST_F(TokenizerTest, NumberValues)
{
    auto tokens = tokenizer.Tokenize("1.2.3 42 4294967297 0.25");
    // The value ends at the second dot, although the token text keeps all of it.
    EXPECT_DOUBLE_EQ(tokens[0].realValue, 1.2);
    EXPECT_EQ(tokens[1].intValue, 42);
    // Too long for 32 bits: wraps instead of overflowing.
    EXPECT_EQ(tokens[2].intValue, 1);
    EXPECT_DOUBLE_EQ(tokens[3].realValue, 0.25);
}

TEST_F(TokenizerTest, LineBreakInsideAConstantIsLoggedAndCutsIt)
{
    auto tokens = tokenizer.Tokenize("\"ab\r\nx");
    ExpectTokens(tokens, {{TokenOther, "ab"}, {TokenNewline, "\n"}, {TokenIdentifier, "x"}}, "CR LF");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Tokenizer: Fehler! Zeilenumbruch innerhalb einer Konstanten!\n");
    EXPECT_EQ(lines[1], "\"ab\"...\n");

    // After a bare LF no newline token follows the cut constant, whereas CR LF above leaves one.
    // The error is again two lines, which makes four.
    ExpectTokens(tokenizer.Tokenize("\"ab\nx"), {{TokenOther, "ab"}, {TokenIdentifier, "x"}}, "LF");
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(TokenizerTest, WithoutEscapesBackslashesStay)
{
    tokenizer.SetEscapes(false);
    // With escapes off, a backslash does not protect the quote after it. The constant therefore
    // ends there and b becomes a word.
    ExpectTokens(tokenizer.Tokenize("\"a\\n\\\" b"), {{4, "a\\n\\"}, {1, "b"}}, "no escapes");
}

TEST_F(TokenizerTest, RemovingNewlinesAndCommentsKeepsTheOrder)
{
    auto tokens = tokenizer.Tokenize("a // c\nb /* d */ c\n");
    tokenizer.RemoveNewlines(tokens);
    tokenizer.RemoveComments(tokens);
    ExpectTokens(tokens, {{1, "a"}, {1, "b"}, {1, "c"}}, "removed");
}

TEST_F(TokenizerTest, RegisteredSymbolsThatAreNoWordsMatchInTableOrder)
{
    EXPECT_EQ(tokenizer.AddSymbol("=="), 28);
    // In "@@@" this symbol takes two characters, and the remaining one falls back to the kind for
    // unknown characters.
    EXPECT_EQ(tokenizer.AddSymbol("@@"), 29);
    // "=" sorts before "==" and is found first.
    ExpectTokens(tokenizer.Tokenize("==@@@"), {{24, "="}, {24, "="}, {29, "@@"}, {5, "@"}}, "symbols");
}

TEST(TextToInt64, Table)
{
    // A leading "0x" or "#" selects base 16 whatever base is passed, but "0X" does not, so reading
    // stops at the X. Once digits have begun a minus is skipped in base 10, and "1-2" gives 12.
    // Values too large wrap modulo 2^64: 18446744073709551617 is 2^64 + 1 and gives 1.
    struct Case {
        const char* text;
        int base;
        int64_t value;
    } cases[] = {
        {"0xff", 10, 255},
        {"#FF", 10, 255},
        {"ff", 16, 255},
        {"-42", 10, -42},
        {"12abc", 10, 12},
        {"0X10", 10, 0},
        {"abc", 10, 0},
        {"", 10, 0},
        {"0x", 10, 0},
        {"#", 16, 0},
        {"1-2", 10, 12},
        {"--5", 10, -5},
        {"-ff", 16, 0},
        {"7fffffffffffffff", 16, INT64_MAX},
        {"ffffffffffffffffff", 16, -1},
        {"9223372036854775808", 10, INT64_MIN},
        {"18446744073709551617", 10, 1},
        {"9999", 10, 9999},
        {"x12", 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToInt64(c.text, c.base), c.value) << c.text << " base " << c.base;
    EXPECT_EQ(TextToInt64(nullptr, 10), 0);
}

} // namespace
