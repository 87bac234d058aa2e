/*
 * Runs CFile against small real files and checks return values, stream position, the end flag and
 * the bytes on disk, then checks the helpers that derive a base folder, a data path and a
 * formatted text. A typical case puts a fixture into the scratch directory, opens it in one mode
 * and works on from there. An open writer shuts out other openers, so a written file is closed,
 * usually by leaving an inner scope, before its bytes are read back. DataPath hands out one shared
 * buffer, so a result has to be copied before the next call.
 */
#include "imaging/CFile.h"
#include "imaging/DataPath.h"
#include "imaging/FormatText.h"

#include "support/ScratchDir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// gtest builds a new fixture object for each test, so tests can reuse a name such as f.bin without
// agreeing on it.
class CFileTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(CFileTest, OpenTwiceKeepsTheFirstFileReadable)
{
    std::string first = dir.Put("first.bin", "AB");
    std::string second = dir.Put("second.bin", "XY");
    CFile file;
    ASSERT_TRUE(file.Open(first.c_str(), CFile::ModeRead));
    // The refused call must leave the open stream and its position alone, which is why the next
    // byte is 'A' and not 'X'. The object takes another file only after Close.
    EXPECT_FALSE(file.Open(second.c_str(), CFile::ModeRead));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.ReadByte(), 'A');
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(second.c_str(), CFile::ModeRead));
    EXPECT_EQ(file.ReadByte(), 'X');
}

TEST_F(CFileTest, ModesOutsideOneToFourAndMissingFilesFail)
{
    std::string path = dir.Put("f.bin", "x");
    CFile file;
    EXPECT_FALSE(file.Open(path.c_str(), 0));
    EXPECT_FALSE(file.Open(path.c_str(), 5));
    EXPECT_FALSE(file.Open(dir.File("missing").c_str(), CFile::ModeRead));
    // ModeReadWrite needs an existing file, whereas ModeAppend creates a missing one, as
    // AppendStartsAtTheEnd shows.
    EXPECT_FALSE(file.Open(dir.File("missing").c_str(), CFile::ModeReadWrite));
    EXPECT_FALSE(file.IsOpen());
    // After nothing but failed opens the object has no stream: the position calls answer -1, which
    // cannot be mistaken for offset 0.
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_FALSE(file.Flush());
}

TEST_F(CFileTest, WriteModesCannotReadAndReadModeCannotWrite)
{
    std::string path = dir.Put("f.bin", "abc");
    // Both modes use the same path, so the CFile of one pass must be destroyed, and with that
    // closed, before the next pass can open it.
    for (int mode : {CFile::ModeWrite, CFile::ModeAppend}) {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), mode)) << mode;
        char buffer[4];
        // A read refused by the mode looks like a short read to the caller: no bytes come back and
        // the end flag is set.
        EXPECT_EQ(file.Read(buffer, 1), 0u) << mode;
        EXPECT_TRUE(file.IsEof()) << mode;
    }
    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::ModeRead));
    EXPECT_EQ(reader.WriteByte('z'), 0);
}

TEST_F(CFileTest, AppendStartsAtTheEnd)
{
    std::string path = dir.Put("ten.bin", "0123456789");
    {
        // The inner scope closes the file, so the appended byte is on disk when the contents are
        // compared below.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeAppend));
        EXPECT_EQ(file.Tell(), 10);
        EXPECT_EQ(file.WriteByte('!'), 1);
    }
    EXPECT_EQ(ScratchDir::Bytes(path), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '!'}));

    std::string fresh = dir.File("fresh.bin");
    CFile created;
    ASSERT_TRUE(created.Open(fresh.c_str(), CFile::ModeAppend));
    EXPECT_EQ(created.Tell(), 0);
}

TEST_F(CFileTest, CreateTruncatesAndReadWriteKeepsContents)
{
    std::string path = dir.Put("f.bin", "abcdef");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeReadWrite));
        EXPECT_EQ(file.GetSize(), 6u);
        // The second argument of Seek picks the origin: 0 is the start, 1 the current position, 2
        // the end. Writing at 2 moves to 3, one back gives 2 again, and two before the end of six
        // bytes gives 4.
        EXPECT_EQ(file.Seek(2, 0), 2);
        EXPECT_EQ(file.WriteByte('X'), 1);
        EXPECT_EQ(file.Seek(-1, 1), 2);
        EXPECT_EQ(file.ReadByte(), 'X');
        EXPECT_EQ(file.Seek(-2, 2), 4);
        EXPECT_TRUE(file.Flush());
    }
    EXPECT_EQ(ScratchDir::Bytes(path), Bytes({'a', 'b', 'X', 'd', 'e', 'f'}));
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeWrite));
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(CFileTest, ShortReadSetsTheEndFlagAndAGoodReadClearsIt)
{
    std::string path = dir.Put("f.bin", Bytes{1, 0, 0, 0, 7, 8});
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeRead));
    EXPECT_EQ(file.ReadInt(), 1);
    EXPECT_FALSE(file.IsEof());
    // Only the bytes 7 and 8 are left for a four-byte read. The result is 0, not a value built
    // from the two, so IsEof is what tells a stored zero from a failed read.
    EXPECT_EQ(file.ReadInt(), 0);
    EXPECT_TRUE(file.IsEof());
    file.Seek(0, 0);
    EXPECT_EQ(file.ReadInt(), 1);
    EXPECT_FALSE(file.IsEof());
    // Typed reads give zero unless every byte came.
    EXPECT_EQ(file.ReadWord(), 0x0807);
    EXPECT_EQ(file.ReadByte(), 0);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.ReadFloat(), 0.0f);
}

TEST_F(CFileTest, BackslashesInNamesBecomeSlashes)
{
    dir.Put("sub.bin", "q");
    std::string name = dir.File("sub.bin");
    // Only the last separator is swapped, so the directory part keeps its form and the open
    // depends on that one character being understood.
    name.replace(name.find_last_of("/\\"), 1, "\\");
    CFile file;
    ASSERT_TRUE(file.Open(name.c_str(), CFile::ModeRead));
    EXPECT_EQ(file.ReadByte(), 'q');
}

TEST_F(CFileTest, AWriterExcludesOtherOpenersUntilClosed)
{
    std::string path = dir.Put("f.bin", "abc");
    CFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), CFile::ModeReadWrite));
    CFile other;
    EXPECT_FALSE(other.Open(path.c_str(), CFile::ModeRead));
    EXPECT_FALSE(other.Open(path.c_str(), CFile::ModeWrite));
    EXPECT_EQ(ScratchDir::Bytes(path).size(), 3u) << "a refused create must not truncate";
    writer.Close();
    // Readers share the file with one another; it was the writer alone that kept them out.
    EXPECT_TRUE(other.Open(path.c_str(), CFile::ModeRead));
    CFile secondReader;
    EXPECT_TRUE(secondReader.Open(path.c_str(), CFile::ModeRead));
}

TEST_F(CFileTest, DirectoriesAreNotFiles)
{
    CFile file;
    EXPECT_FALSE(file.Open(dir.File("").c_str(), CFile::ModeRead));
}

// Reads a fixture through a callback on an open stream.
template <typename Body>
void WithFile(const ScratchDir& dir, const Bytes& bytes, Body body)
{
    std::string path = dir.Put("stream.bin", bytes);
    CFile file;
    // A failed ASSERT returns from this helper only: body is skipped, but the calling test carries
    // on with its next fixture.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeRead));
    body(file);
}

// The terminating zero is left out, so the fixture ends with the last character of the text.
Bytes Text(const char* text)
{
    return Bytes(text, text + strlen(text));
}

TEST_F(CFileTest, ReadLineIntoAStringDropsCarriageReturns)
{
    // Byte 13 is dropped and byte 10 ends the line. A last line without a line end still counts as
    // read; the call after it fails and empties the string.
    WithFile(dir, Bytes{'a', 'b', 13, 10, 'c', 'd'}, [](CFile& file) {
        std::string line;
        EXPECT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "ab");
        EXPECT_TRUE(file.ReadLine(line));
        EXPECT_EQ(line, "cd");
        EXPECT_FALSE(file.ReadLine(line));
        EXPECT_EQ(line, "");
    });
}

TEST_F(CFileTest, BufferReadersStopAtTheirBufferAndConsumeOneMoreByte)
{
    // Three bytes of buffer hold "ab" and the terminating zero. The 'c' that no longer fits is
    // consumed and lost, so reading resumes at 'd'.
    WithFile(dir, Text("abcdef\n"), [](CFile& file) {
        char buffer[3];
        EXPECT_TRUE(file.ReadLine(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "ab");
        EXPECT_EQ(file.ReadByte(), 'd');
    });
    // The returned count includes the terminating zero, so "xy" gives 3. Both ';' and a line feed
    // end a token. At the end of the data this ReadLine still returns true with an empty buffer,
    // unlike the string form.
    WithFile(dir, Bytes{'x', 13, 'y', ';', 'z', '\n', 'w'}, [](CFile& file) {
        char buffer[8];
        EXPECT_EQ(file.ReadToken(buffer, sizeof buffer), 3);
        EXPECT_STREQ(buffer, "xy");
        EXPECT_EQ(file.ReadToken(buffer, sizeof buffer), 2);
        EXPECT_STREQ(buffer, "z");
        EXPECT_EQ(file.ReadToken(buffer, 2), 2);
        EXPECT_STREQ(buffer, "w");
        EXPECT_TRUE(file.ReadLine(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "");
    });
    // ReadCString ends at a zero byte and keeps byte 13. With room for three it returns "cd",
    // swallows 'e' and leaves 'f' next.
    WithFile(dir, Bytes{'a', 13, 'b', 0, 'c', 'd', 'e', 'f'}, [](CFile& file) {
        char buffer[4];
        EXPECT_EQ(file.ReadCString(buffer, 4), 4);
        EXPECT_EQ(std::string(buffer, 3), std::string("a\rb"));
        EXPECT_EQ(file.ReadCString(buffer, 3), 3);
        EXPECT_STREQ(buffer, "cd");
        EXPECT_EQ(file.ReadByte(), 'f');
        EXPECT_EQ(file.ReadCString(buffer, 0), 0);
    });
}

TEST_F(CFileTest, WritersProduceTheirExactBytes)
{
    std::string path = dir.File("out.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::ModeWrite));
        // Each writer returns the bytes it put out, delimiters included: an empty token is just
        // ';', a C string adds its zero, and WriteString puts a four-byte length first, so "abc"
        // takes 4 + 3 = 7.
        EXPECT_EQ(file.WriteToken(""), 1);
        EXPECT_EQ(file.WriteCString("abc"), 4);
        EXPECT_EQ(file.WriteString(std::string("abc")), 7);
        EXPECT_EQ(file.WriteLine("hi"), 4);
        EXPECT_EQ(file.WriteToken("t"), 2);
        EXPECT_EQ(file.WriteWord(0x0102), 2);
        EXPECT_EQ(file.WriteFloat(1.0f), 4);
    }
    EXPECT_EQ(ScratchDir::Bytes(path), Bytes({';', 'a', 'b', 'c', 0,   3,   0, 0, 0, 'a', 'b',  'c',
                                              'h', 'i', 13,  10,  't', ';', 2, 1, 0, 0,   0x80, 0x3F}));
}

TEST_F(CFileTest, LengthPrefixedStringsStopAtTheEndOfTheData)
{
    // The second count is 0x7FFFFFFF, so a reader must not size its work by the count alone.
    WithFile(dir, Bytes{3, 0, 0, 0, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF, 0x7F, 'x'}, [](CFile& file) {
        std::string text;
        EXPECT_EQ(file.ReadString(text), 3);
        EXPECT_EQ(text, "abc");
        // A count far beyond the file: only what is there arrives.
        EXPECT_EQ(file.ReadString(text), 1);
        EXPECT_EQ(text, "x");
        EXPECT_TRUE(file.IsEof());
    });
    // Wide strings count 16-bit units. The second one announces 9 but has three bytes left: 'a' is
    // whole, the lone byte of 'b' is dropped, and the result is 1.
    WithFile(dir, Bytes{2, 0, 0, 0, 'h', 0, 0xDF, 0, 9, 0, 0, 0, 'a', 0, 'b'}, [](CFile& file) {
        EXPECT_EQ(file.ReadWString(), std::u16string(u"h\u00DF"));
        std::u16string rest;
        EXPECT_EQ(file.ReadWString(rest), 1);
        EXPECT_EQ(rest, std::u16string(u"a"));
    });
}

TEST(BaseDirectory, ReleaseAndDebugFoldersLeadToTheFolderAbove)
{
    // The rows fit one test for a trailing Release folder followed by one for Debug, both ignoring
    // case. Debug\Release therefore loses both names, while Release/Debug loses only Debug.
    struct Case {
        const char* module;
        const char* base;
    } cases[] = {
        {"C:\\Game\\Release\\game.exe", "C:\\Game\\"},
        {"C:\\Game\\game.exe", "C:\\Game\\"},
        {"C:\\Game\\Debug\\Release\\game.exe", "C:\\Game\\"},
        {"C:\\Game\\release\\game.exe", "C:\\Game\\"},
        {"C:\\Game\\dEbUg\\game.exe", "C:\\Game\\"},
        {"/opt/game/Release/quorrel", "/opt/game/"},
        {"/opt/game/debug/quorrel", "/opt/game/"},
        {"/opt/game/Release/Debug/quorrel", "/opt/game/Release/"},
        {"/opt/game/bin/quorrel", "/opt/game/bin/"},
        {"quorrel", ""},
    };
    for (const Case& c : cases) {
        char base[260];
        ASSERT_TRUE(BaseDirectoryOf(c.module, base, sizeof base)) << c.module;
        EXPECT_STREQ(base, c.base) << c.module;
    }
    char small[6];
    // The result "/opt/game/" needs eleven bytes with its zero, so six make the call fail instead
    // of cutting the path.
    EXPECT_FALSE(BaseDirectoryOf("/opt/game/quorrel", small, sizeof small));
}

TEST(DataPath, PrefixesTheTestProgramsFolderAndOverwritesItsBuffer)
{
    const char* first = DataPath("data\\x%d.tga", 1);
    ASSERT_NE(first, nullptr);
    // The copy is needed because the second DataPath call overwrites the buffer that first points
    // to.
    std::string text = first;
    // The program's folder ends in the system's separator.
#ifdef _WIN32
    const std::string separator = "\\";
#else
    const std::string separator = "/";
#endif
    std::string suffix = separator + "data\\x1.tga";
    // Guards the subtraction below, which is unsigned and would wrap if the path were shorter than
    // the suffix.
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    // Holds only when the tests are started with the program's own folder as the working
    // directory.
    EXPECT_EQ(text.substr(0, text.size() - suffix.size()), std::filesystem::current_path().string());
    const char* second = DataPath("score_%d.dat", 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first).substr(std::string(first).size() - 12), separator + "score_2.dat");
}

TEST(DataPath, FailsWhenThePathWouldNotFit)
{
    // The name alone fills the buffer, leaving no room for the terminating zero, let alone the
    // folder.
    std::string longName(kDataPathSize, 'n');
    EXPECT_EQ(DataPath("%s", longName.c_str()), nullptr);
    EXPECT_NE(DataPath("short"), nullptr);
}

TEST(FormatText, FormatsAndCutsAtItsBuffer)
{
    EXPECT_STREQ(FormatText("GSGame( Road=%d )", 12), "GSGame( Road=12 )");
    std::string longText(kFormatTextSize + 50, 'x');
    const char* cut = FormatText("%s", longText.c_str());
    // Unlike DataPath, an overlong text is cut rather than refused, with the last byte kept for
    // the zero.
    EXPECT_EQ(strlen(cut), kFormatTextSize - 1);
}

} // namespace
