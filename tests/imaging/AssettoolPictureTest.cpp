/*
 * Runs assettool as a separate process and checks its exit code, its output and the pictures it
 * writes. Each run goes through Tool, which sends both output streams to files in a scratch
 * directory and reads them back as text. Written pictures are then loaded in this process by the
 * image handlers and compared with their source, either pixel by pixel as colours or by format and
 * single bytes. The tool must have been built, and the sample pictures must be found, before any
 * of these tests can pass.
 */
#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"
#include "platform/Win32Types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace {

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

class AssettoolPictures : public ::testing::Test {
protected:
    // Runs the tool through the system's command processor, each argument
    // quoted as that processor reads it.
    ToolRun Tool(std::initializer_list<std::string> arguments)
    {
        // An empty variable counts as unset. The fallback is relative to the working directory, so
        // without the variable the tests depend on where they are started.
        const char* bin = std::getenv("VARNEK_BIN_DIR");
        std::string tool = std::string(bin && bin[0] ? bin : "../../bin") + "/assettool";
        // Each run writes the same two files again, which is why the result carries their text and
        // not their paths.
        std::string out = dir.File("stdout.txt");
        std::string err = dir.File("stderr.txt");
#ifdef _WIN32
        auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
#else
        auto quoted = [](const std::string& text) { return "'" + text + "'"; };
#endif
        std::string line = quoted(tool);
        for (const std::string& argument : arguments)
            line += " " + quoted(argument);
        line += " >" + quoted(out) + " 2>" + quoted(err);
#ifdef _WIN32
        // cmd /c takes the first and last quote of the line away.
        const int status = std::system(("\"" + line + "\"").c_str());
        const int exitCode = status;
#else
        const int status = std::system(line.c_str());
        // Here std::system gives a wait status with the exit code in its second byte: an exit code
        // of 1 arrives as 256, and 256 >> 8 is 1.
        const int exitCode = (status >> 8) & 0xFF;
#endif
        auto text = [](const std::string& path) {
            Bytes bytes = ScratchDir::Bytes(path);
            std::string read(bytes.begin(), bytes.end());
#ifdef _WIN32
            // A Windows program's text output ends its lines with CR LF.
            for (size_t at = read.find("\r\n"); at != std::string::npos; at = read.find("\r\n", at))
                read.erase(at, 1);
#endif
            return read;
        };
        return ToolRun{exitCode, text(out), text(err)};
    }

    static std::string Fixture(const std::string& name)
    {
        const char* root = std::getenv("VARNEK_TEST_DATA");
        return std::string(root ? root : "tests/data") + "/imaging/interop/" + name;
    }

    ScratchDir dir;
};

// The colour of a pixel as 0xRRGGBB, through the palette for indexed formats.
uint32_t ColourAt(const CImageData& image, int x, int y)
{
    const BYTE* row = image.GetRow(y);
    const int format = image.GetFormat();
    if (FormatIsIndexed(format)) {
        const int bits = FormatBitsPerPixel(format);
        // Packed indices begin at the high end of the byte. At 4 bits, x = 1 gives byte 0 and a
        // shift of 8 - 4 - 4 = 0, the low nibble; at 1 bit, x = 10 gives byte 1 and a shift of 8 -
        // 1 - 2 = 5.
        const int i = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
        const CPalette* p = image.GetPalette();
        return uint32_t(p->GetRed(i)) << 16 | uint32_t(p->GetGreen(i)) << 8 | p->GetBlue(i);
    }
    // Pixels are taken as blue, green, red, with a fourth byte ignored. This holds for formats of
    // three or four bytes a pixel; 16-bit ones must not be passed in.
    const int n = image.GetBytesPerPixel();
    return uint32_t(row[n * x + 2]) << 16 | uint32_t(row[n * x + 1]) << 8 | row[n * x];
}

// A run-length 4-bit BMP of 20000 x 20000 pixels whose stream ends at once:
// it loads, but as 8 or 32 bits a pixel it would be larger than a picture
// may be.
Bytes HugeRunLengthBmp()
{
    Bytes b{'B', 'M'};
    // The pixel offset of 118 is 14 bytes of file header, 40 of picture header and 16 palette
    // entries of 4 bytes. At 4 bits the pixels take 200 million bytes, at 8 bits 400 million and
    // at 32 bits 1.6 billion.
    for (uint32_t v : {0u, 0u, 118u, 40u, 20000u, 20000u})
        Put32(b, v);
    Put16(b, 1);
    Put16(b, 4);
    Put32(b, 2);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    for (unsigned i = 0; i < 16; ++i)
        PutAll(b, {17 * i, 17 * i, 17 * i, 0});
    // The pair 0, 1 marks the end of the picture, so no pixel is ever stored.
    PutAll(b, {0, 1});
    return b;
}

} // namespace

// Pictures of 1, 2 and 4 bits a pixel convert to every writable format
// through their palettes.
TEST_F(AssettoolPictures, ConvertPackedIndexPicturesThroughTheirPalettes)
{
    for (const char* source : {"im-bmp1.bmp", "im-bmp4.bmp", "im-png-grey2.png", "im-png-palette4.png"}) {
        std::unique_ptr<CImageData> in(
            GetImageLoader()->FindFormatFor(Fixture(source).c_str())->Load(Fixture(source).c_str()));
        ASSERT_TRUE(in) << source;
        // Guards the test itself: a sample of 8 bits or more would pass without touching the
        // packed formats.
        ASSERT_LT(FormatBitsPerPixel(in->GetFormat()), 8) << source;
        for (const char* extension : {"tga", "bmp", "igf"}) {
            SCOPED_TRACE(std::string(source) + " to " + extension);
            const std::string out = dir.File(std::string("out.") + extension);
            ToolRun run = Tool({"convert", Fixture(source), out});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::unique_ptr<CImageData> back(GetImageLoader()->FindFormatFor(out.c_str())->Load(out.c_str()));
            ASSERT_TRUE(back);
            ASSERT_EQ(back->GetWidth(), in->GetWidth());
            ASSERT_EQ(back->GetHeight(), in->GetHeight());
            // Colours are compared rather than bytes, because the written format may have another
            // depth or another palette than the source.
            for (int y = 0; y < in->GetHeight(); ++y)
                for (int x = 0; x < in->GetWidth(); ++x)
                    ASSERT_EQ(ColourAt(*back, x, y), ColourAt(*in, x, y)) << x << "," << y;
        }
    }
}

TEST_F(AssettoolPictures, InfoDescribesPicturesAsJson)
{
    ToolRun run = Tool({"info", "--json", Fixture("im-png-rgba8.png"), Fixture("im-bmp4.bmp")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // One line is expected for each picture, in the order of the arguments. The PNG's alpha is
    // reported as a layer of its own beside the colours, and the palette number is the count of
    // entries, 16 at 4 bits.
    EXPECT_EQ(run.out,
              "{\"kind\":\"picture\",\"handler\":\"PNG Image\",\"format\":5,\"width\":13,\"height\":7,\"palette\":0,"
              "\"alpha_layer\":true}\n"
              "{\"kind\":\"picture\",\"handler\":\"BMP Image\",\"format\":11,\"width\":13,\"height\":7,\"palette\":16,"
              "\"alpha_layer\":false}\n");
}

TEST_F(AssettoolPictures, ConvertMergesAlphaAndWritesTheFormatOfTheExtension)
{
    const std::string tga = dir.File("out.tga");
    ToolRun run = Tool({"convert", Fixture("im-png-rgba8.png"), tga});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::unique_ptr<ImageFrameList> png(
        GetImageLoader()->GetFormat("PNG Image")->LoadFrames(Fixture("im-png-rgba8.png").c_str()));
    std::unique_ptr<CImageData> back(GetImageLoader()->GetFormat("TGA Image")->Load(tga.c_str()));
    ASSERT_TRUE(png && back);
    ASSERT_EQ(back->GetFormat(), A8R8G8B8);
    // The loader keeps colour and alpha as two pictures, and the tool has to join them. For column
    // 5 the third byte of the written pixel, 4 * 5 + 2 = 22, must match colour byte 17, and byte
    // 23 must match alpha byte 5.
    const BYTE* colour = png->GetImage(0, 0)->GetRow(3);
    const BYTE* alpha = png->GetAlpha(0, 0)->GetRow(3);
    EXPECT_EQ(back->GetRow(3)[4 * 5 + 2], colour[3 * 5 + 2]);
    EXPECT_EQ(back->GetRow(3)[4 * 5 + 3], alpha[5]);

    const std::string bmp = dir.File("out.bmp");
    // The target decides the pixel format: a BMP is expected to come out as R8G8B8, while the IGF
    // below keeps Index8.
    run = Tool({"convert", Fixture("im-tga8-map-rle.tga"), bmp});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    back.reset(GetImageLoader()->GetFormat("BMP Image")->Load(bmp.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), R8G8B8);

    const std::string igf = dir.File("out.igf");
    run = Tool({"convert", Fixture("im-tga8-map-raw.tga"), igf});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    back.reset(GetImageLoader()->GetFormat("IGF Image")->Load(igf.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), Index8);
}

TEST_F(AssettoolPictures, ConvertFailuresGiveOneLineAndExitCodeOne)
{
    struct Case {
        std::string in, out, message;
    };
    // The cases fail at different stages: while the pixels are expanded, at a handler that cannot
    // write, at an unknown extension and at an input that no handler accepts.
    const Case cases[] = {
        {dir.Put("huge.bmp", HugeRunLengthBmp()), dir.File("x.tga"), "the picture is too large to convert"},
        {Fixture("im-bmp24.bmp"), dir.File("x.png"), "the PNG Image writer cannot write"},
        {Fixture("im-bmp24.bmp"), dir.File("x.jpg"), "no picture format has this extension"},
        {dir.File("missing.bmp"), dir.File("x.tga"), "no picture handler accepts the file"},
    };
    for (const Case& c : cases) {
        ToolRun run = Tool({"convert", c.in, c.out});
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one line break means one message, so a second complaint from a deeper layer
        // would fail here.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}
