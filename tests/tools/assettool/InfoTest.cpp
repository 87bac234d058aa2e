/*
 * Runs the assettool program as a separate process and checks its info command by exit code,
 * standard output and standard error. Each test builds its input byte by byte in a scratch folder,
 * passes the paths to the fixture's runner and compares the JSON text exactly, one line per input
 * file. The runner reuses the same two capture files, so each run replaces the output of the one
 * before.
 */
#include "support/ScratchDir.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

class AssettoolInfo : public ::testing::Test {
protected:
    // Runs the built tool with its output captured into files.
    ToolRun Tool(const std::string& arguments)
    {
        // Tests run in build/tests/bin; the tool lies in build/bin.
        const char* bin = std::getenv("VARNEK_BIN_DIR");
        if (bin == nullptr || bin[0] == 0)
            bin = "../../bin";
        std::string out = dir.File("out.txt");
        std::string err = dir.File("err.txt");
        // The quotes keep paths with spaces in one piece. The arguments go in as they are, so
        // callers quote their own paths.
        std::string command = "'" + std::string(bin) + "/assettool' " + arguments + " >'" + out + "' 2>'" + err + "'";
        int status = std::system(command.c_str());
        auto text = [](const std::string& path) {
            auto bytes = ScratchDir::Bytes(path);
            return std::string(bytes.begin(), bytes.end());
        };
        // The exit code sits in bits 8 to 15 of the wait status: an exit with 2 arrives as 0x200
        // and becomes 2 again.
        return ToolRun{(status >> 8) & 0xFF, text(out), text(err)};
    }

    static void Dword(std::vector<unsigned char>& b, uint32_t v)
    {
        // Lowest byte first, whatever the byte order of the machine running the test.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    static void Float(std::vector<unsigned char>& b, float f)
    {
        uint32_t v;
        memcpy(&v, &f, 4);
        Dword(b, v);
    }
    static void Word(std::vector<unsigned char>& b, uint16_t v)
    {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }

    // Takes three floats per vertex and writes chunks of a 16-bit tag, a 32-bit byte count and the
    // payload. Six floats give a count of 4 + 4 * 6 = 28 and 2 vertices. The second chunk's 20
    // bytes are its count of 1 and four more values. An empty list leaves out both chunks.
    std::vector<unsigned char> Mesh(std::initializer_list<float> xyz)
    {
        std::vector<unsigned char> b;
        Word(b, 0xABCD);
        Dword(b, 0);
        Dword(b, 0);
        if (xyz.size() > 0) {
            Word(b, 0xA200);
            Dword(b, static_cast<uint32_t>(4 + 4 * xyz.size()));
            Dword(b, static_cast<uint32_t>(xyz.size() / 3));
            for (float f : xyz)
                Float(b, f);
            Word(b, 0xA300);
            Dword(b, 20);
            Dword(b, 1);
            for (uint32_t v : {1u, 2u, 1u, 0u})
                Dword(b, v);
        }
        Word(b, 0xFFFF);
        Dword(b, 0);
        return b;
    }

    ScratchDir dir;
};

TEST_F(AssettoolInfo, MeshesGiveCountsAndBounds)
{
    // The two vertices are (-1.5, 2, 0) and (3, -4, 0.25), so the lower corner (-1.5, -4, 0) takes
    // its values from both.
    std::string mesh = dir.Put("rock.t3d", Mesh({-1.5f, 2, 0, 3, -4, 0.25f}));
    std::string empty = dir.Put("empty.t3d", Mesh({}));
    ToolRun run = Tool("info --json '" + mesh + "' '" + empty + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "{\"kind\":\"mesh\",\"vertices\":2,\"faces\":1,\"bounds\":[-1.5,-4,0,3,2,0.25]}\n"
                       "{\"kind\":\"mesh\",\"vertices\":0,\"faces\":0,\"bounds\":null}\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(AssettoolInfo, ScoreFilesListTheirEntries)
{
    std::vector<unsigned char> b;
    Dword(b, 0xCDCDCDCD);
    Dword(b, 2);
    Dword(b, 1200);
    Dword(b, 4);
    for (int c : {0x4A, 0x22, 0x6F, 0xE4})
        b.push_back(static_cast<unsigned char>(c));
    Dword(b, 7);
    Dword(b, 0);
    std::string path = dir.Put("score_1.dat", b);
    ToolRun run = Tool("info --json '" + path + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "{\"kind\":\"scores\",\"layout\":\"open\",\"entries\":["
                       "{\"name\":\"J\\\"o\\u00E4\",\"score\":1200,\"blob\":[]},"
                       "{\"name\":\"\",\"score\":7,\"blob\":[]}]}\n");
}

TEST_F(AssettoolInfo, UnreadableFilesGiveOneErrorLineAndExitCodeOne)
{
    std::string good = dir.Put("ok.t3d", Mesh({}));
    std::string junk = dir.Put("junk.bin", "hello");
    struct Case {
        std::string argument;
    } cases[] = {{dir.File("missing.t3d")}, {junk}, {dir.File("")}};
    for (const Case& c : cases) {
        ToolRun run = Tool("info --json '" + good + "' '" + c.argument + "'");
        EXPECT_EQ(run.exitCode, 1) << c.argument;
        // The readable file comes first, and its line must still be printed although a later
        // argument fails.
        EXPECT_EQ(run.out.find("{\"kind\":\"mesh\""), 0u) << c.argument;
        ASSERT_FALSE(run.err.empty()) << c.argument;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.argument;
        EXPECT_NE(run.err.find(c.argument), std::string::npos) << run.err;
    }
    // Wrong usage has an exit code of its own, apart from the 1 for unreadable files.
    EXPECT_EQ(Tool("info --json").exitCode, 2);
    EXPECT_EQ(Tool("frobnicate").exitCode, 2);
}

} // namespace
