// CFormatPNG on Windows: the Windows Imaging Component inflates, unfilters
// and de-interlaces the samples; the header chunks (IHDR, PLTE, tRNS) are read
// here, so that the buffers come out as the libpng reader of the other
// systems makes them: 16-bit samples keep their high byte, transparency
// becomes a separate alpha image, grey below 8 bits with transparency widens
// by bit replication, and palettes come from the file's own PLTE.
#include "imaging/CFormatPNG.h"

#include "framework/Log.h"
#include "platform/Win32File.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

CFormatPNG g_formatPNG;

constexpr BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunk = 0x7FFFFFFFu;

enum PngColorType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

uint32_t BigEndian32(const BYTE* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What the chunks before the first IDAT say.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colorType = 0;
    BYTE palette[256][3] = {};
    int paletteCount = 0;
    bool hasPalette = false;
    // Palette pictures: the alpha of the first transparentCount entries.
    BYTE paletteAlpha[256] = {};
    int transparentCount = 0;
    // Grey and RGB pictures: the sample values that are transparent.
    bool hasKey = false;
    uint16_t key[3] = {};
};

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

// Reads the signature and the chunks up to the first IDAT. Chunks are
// skipped by their declared length, never buffered; the ones the reader uses
// are checked against the lengths their kind allows. A palette in a picture
// without indices, and transparency of the wrong length or before the
// palette, are ignored, as libpng's benign errors are.
bool ReadHeader(FILE* file, PngHeader* header)
{
    BYTE signature[8];
    if (fread(signature, 1, 8, file) != 8 || memcmp(signature, kSignature, 8) != 0)
        return false;
    bool first = true;
    for (;;) {
        BYTE chunk[8];
        if (fread(chunk, 1, 8, file) != 8)
            return false;
        const uint32_t length = BigEndian32(chunk);
        if (length > kMaxChunk)
            return false;
        const bool isHeader = memcmp(chunk + 4, "IHDR", 4) == 0;
        if (first != isHeader)
            return false;
        first = false;
        if (isHeader) {
            BYTE h[13];
            if (length != 13 || fread(h, 1, 13, file) != 13)
                return false;
            header->width = BigEndian32(h);
            header->height = BigEndian32(h + 4);
            header->depth = h[8];
            header->colorType = h[9];
        } else if (memcmp(chunk + 4, "PLTE", 4) == 0 && header->colorType == kPalette) {
            if (header->hasPalette || length % 3 != 0 || length > 768 || length == 0)
                return false;
            if (fread(header->palette, 1, length, file) != length)
                return false;
            // Entries past what the depth can index are dropped.
            header->paletteCount = std::min(int(length / 3), 1 << std::min(header->depth, 8));
            header->hasPalette = true;
        } else if (memcmp(chunk + 4, "tRNS", 4) == 0) {
            BYTE t[256];
            const bool wanted = (header->colorType == kPalette && header->hasPalette && length > 0 &&
                                 length <= uint32_t(header->paletteCount)) ||
                                (header->colorType == kGrey && length == 2) ||
                                (header->colorType == kRgb && length == 6);
            if (wanted) {
                if (fread(t, 1, length, file) != length)
                    return false;
                if (header->colorType == kPalette) {
                    memcpy(header->paletteAlpha, t, length);
                    header->transparentCount = int(length);
                } else {
                    for (uint32_t i = 0; i < length / 2; ++i)
                        header->key[i] = uint16_t(t[2 * i] << 8 | t[2 * i + 1]);
                    header->hasKey = true;
                }
            } else if (fseek(file, long(length), SEEK_CUR) != 0) {
                return false;
            }
        } else if (memcmp(chunk + 4, "IDAT", 4) == 0 || memcmp(chunk + 4, "IEND", 4) == 0) {
            return true;
        } else if (fseek(file, long(length), SEEK_CUR) != 0) {
            return false;
        }
        // The CRC; a damaged one is the decoder's to find.
        if (fseek(file, 4, SEEK_CUR) != 0)
            return false;
    }
}

bool ValidDepth(int colorType, int depth)
{
    switch (colorType) {
    case kGrey:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgbAlpha:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

template <typename T> struct ComRelease {
    void operator()(T* p) const { p->Release(); }
};
template <typename T> using ComPtr = std::unique_ptr<T, ComRelease<T>>;

// COM for the length of one load, in whatever mode the thread already has.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    bool Usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

// Whether the buffers get an alpha image.
bool HasTransparency(const PngHeader& h)
{
    return h.colorType == kGreyAlpha || h.colorType == kRgbAlpha || h.hasKey ||
           (h.colorType == kPalette && h.transparentCount > 0);
}

// How WIC lays the samples out: grey or indices packed as in the file,
// little-endian 16-bit grey, BGR, little-endian 16-bit RGB, BGRA,
// little-endian 16-bit RGBA.
enum Layout { kPacked, kGrey16, kBgr, kRgb48, kBgra, kRgba64 };

// The samples of one picture in WIC's layout.
struct Samples {
    std::vector<BYTE> bytes;
    size_t stride = 0;
    int bitsPerPixel = 0;
    int layout = kPacked;
};

// The WIC format that carries the samples of a colour type and depth without
// loss, and the layout it has.
bool NativeFormat(const PngHeader& h, WICPixelFormatGUID* format, int* layout, int* bits)
{
    switch (h.colorType) {
    case kGrey:
        *layout = h.depth == 16 ? kGrey16 : kPacked;
        *bits = h.depth;
        *format = h.depth == 1   ? GUID_WICPixelFormatBlackWhite
                  : h.depth == 2 ? GUID_WICPixelFormat2bppGray
                  : h.depth == 4 ? GUID_WICPixelFormat4bppGray
                  : h.depth == 8 ? GUID_WICPixelFormat8bppGray
                                 : GUID_WICPixelFormat16bppGray;
        return true;
    case kPalette:
        *layout = kPacked;
        *bits = h.depth;
        *format = h.depth == 1   ? GUID_WICPixelFormat1bppIndexed
                  : h.depth == 2 ? GUID_WICPixelFormat2bppIndexed
                  : h.depth == 4 ? GUID_WICPixelFormat4bppIndexed
                                 : GUID_WICPixelFormat8bppIndexed;
        return true;
    case kRgb:
        *layout = h.depth == 16 ? kRgb48 : kBgr;
        *bits = h.depth == 16 ? 48 : 24;
        *format = h.depth == 16 ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
        return true;
    case kGreyAlpha:
    case kRgbAlpha:
        // Grey with alpha has no format of its own: it arrives as colour.
        *layout = h.depth == 16 ? kRgba64 : kBgra;
        *bits = h.depth == 16 ? 64 : 32;
        *format = h.depth == 16 ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA;
        return true;
    default:
        return false;
    }
}

// Decodes the samples of the file's first frame in the native format of its
// colour type, converting only when the decoder offers another one.
// Writes why the imaging component gave up; always false.
bool Refused(const char* step, HRESULT result)
{
    LogWarning("CFormatPNG: the imaging component failed to %s (0x%08lx)", step, static_cast<unsigned long>(result));
    return false;
}

bool DecodeSamples(const wchar_t* path, const PngHeader& h, bool transparent, Samples* out)
{
    WICPixelFormatGUID wanted;
    if (!NativeFormat(h, &wanted, &out->layout, &out->bitsPerPixel))
        return false;
    IWICImagingFactory* rawFactory = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&rawFactory));
    if (FAILED(hr))
        return Refused("start", hr);
    ComPtr<IWICImagingFactory> factory(rawFactory);
    IWICStream* rawStream = nullptr;
    if (FAILED(hr = factory->CreateStream(&rawStream)))
        return Refused("make a stream", hr);
    ComPtr<IWICStream> stream(rawStream);
    if (FAILED(hr = stream->InitializeFromFilename(path, GENERIC_READ)))
        return Refused("open the file", hr);
    IWICBitmapDecoder* rawDecoder = nullptr;
    if (FAILED(hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &rawDecoder)))
        return Refused("make a PNG decoder", hr);
    ComPtr<IWICBitmapDecoder> decoder(rawDecoder);
    IWICBitmapFrameDecode* rawFrame = nullptr;
    if (FAILED(hr = decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(hr = decoder->GetFrame(0, &rawFrame)))
        return Refused("read the picture", hr);
    ComPtr<IWICBitmapFrameDecode> frame(rawFrame);
    UINT width = 0, height = 0;
    WICPixelFormatGUID native;
    if (FAILED(hr = frame->GetSize(&width, &height)) || FAILED(hr = frame->GetPixelFormat(&native)))
        return Refused("describe the picture", hr);
    if (width != h.width || height != h.height)
        return Refused("agree on the size", E_FAIL);
    // A decoder that offers transparent pictures in a format of its own has
    // applied the transparency: its colour with alpha is what the alpha
    // image is made from anyway.
    if (!IsEqualGUID(native, wanted) && transparent) {
        const bool deep = h.depth == 16;
        wanted = deep ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA;
        out->layout = deep ? kRgba64 : kBgra;
        out->bitsPerPixel = deep ? 64 : 32;
    }
    IWICBitmapSource* source = frame.get();
    ComPtr<IWICBitmapSource> converted;
    if (!IsEqualGUID(native, wanted)) {
        IWICBitmapSource* rawConverted = nullptr;
        if (FAILED(hr = WICConvertBitmapSource(wanted, frame.get(), &rawConverted)))
            return Refused("convert the samples", hr);
        converted.reset(rawConverted);
        source = converted.get();
    }
    const uint64_t stride = (uint64_t(width) * uint64_t(out->bitsPerPixel) + 7) / 8;
    if (stride > uint64_t(CImageData::kMaxDataSize) / height || stride > UINT_MAX)
        return Refused("fit the picture in memory", E_OUTOFMEMORY);
    out->stride = size_t(stride);
    out->bytes.assign(out->stride * height, 0);
    if (FAILED(hr = source->CopyPixels(nullptr, UINT(out->stride), UINT(out->bytes.size()), out->bytes.data())))
        return Refused("decode the samples", hr);
    return true;
}

// One sample of a packed grey or indexed row.
int PackedSample(const BYTE* row, int32_t x, int bits)
{
    if (bits == 8)
        return row[x];
    const int shift = 8 - bits - int((int64_t(x) * bits) % 8);
    return (row[int64_t(x) * bits / 8] >> shift) & ((1 << bits) - 1);
}

uint16_t Little16(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Fills colour and alpha of a picture that has transparency: blue, green,
// red and alpha per pixel, the grey ones with the grey in all three.
void ToBgra(const PngHeader& h, const Samples& s, int32_t y, BYTE* bgra)
{
    const BYTE* row = s.bytes.data() + size_t(y) * s.stride;
    const int32_t w = int32_t(h.width);
    for (int32_t x = 0; x < w; ++x, bgra += 4) {
        BYTE b = 0, g = 0, r = 0, a = 255;
        switch (s.layout) {
        case kPacked: {
            const int v = PackedSample(row, x, s.bitsPerPixel);
            if (h.colorType == kPalette) {
                // Indices past the palette are black, past tRNS opaque.
                if (v < h.paletteCount) {
                    r = h.palette[v][0];
                    g = h.palette[v][1];
                    b = h.palette[v][2];
                }
                if (v < h.transparentCount)
                    a = h.paletteAlpha[v];
            } else {
                const int top = (1 << s.bitsPerPixel) - 1;
                r = g = b = BYTE(v * 255 / top);
                if (h.hasKey && v == (h.key[0] & top))
                    a = 0;
            }
            break;
        }
        case kGrey16: {
            const uint16_t v = Little16(row + 2 * x);
            r = g = b = BYTE(v >> 8);
            if (h.hasKey && v == h.key[0])
                a = 0;
            break;
        }
        case kBgr:
            b = row[3 * x];
            g = row[3 * x + 1];
            r = row[3 * x + 2];
            if (h.hasKey && r == (h.key[0] & 0xFF) && g == (h.key[1] & 0xFF) && b == (h.key[2] & 0xFF))
                a = 0;
            break;
        case kRgb48: {
            const uint16_t rr = Little16(row + 6 * x), gg = Little16(row + 6 * x + 2), bb = Little16(row + 6 * x + 4);
            r = BYTE(rr >> 8);
            g = BYTE(gg >> 8);
            b = BYTE(bb >> 8);
            if (h.hasKey && rr == h.key[0] && gg == h.key[1] && bb == h.key[2])
                a = 0;
            break;
        }
        case kBgra:
            b = row[4 * x];
            g = row[4 * x + 1];
            r = row[4 * x + 2];
            a = row[4 * x + 3];
            break;
        case kRgba64:
            r = row[8 * x + 1];
            g = row[8 * x + 3];
            b = row[8 * x + 5];
            a = row[8 * x + 7];
            break;
        }
        bgra[0] = b;
        bgra[1] = g;
        bgra[2] = r;
        bgra[3] = a;
    }
}

void GreyRamp(CPalette* palette, int depth)
{
    const int top = (1 << depth) - 1;
    for (int c = 0; c <= top; ++c)
        palette->SetColor(c, BYTE(c * 255 / top), BYTE(c * 255 / top), BYTE(c * 255 / top));
}

// Makes the buffers from the samples; false when they cannot be allocated.
bool Assemble(const PngHeader& h, const Samples& s, std::unique_ptr<CImageData>* image,
              std::unique_ptr<CImageData>* alpha)
{
    const int32_t w = int32_t(h.width);
    const int32_t hgt = int32_t(h.height);
    const bool grey = h.colorType == kGrey || h.colorType == kGreyAlpha;
    const bool transparent = HasTransparency(h);
    *image = std::make_unique<CImageData>();
    CImageData& picture = **image;
    if (!transparent) {
        if (h.colorType == kRgb) {
            if (!picture.Create(w, hgt, R8G8B8))
                return false;
            for (int32_t y = 0; y < hgt; ++y) {
                const BYTE* row = s.bytes.data() + size_t(y) * s.stride;
                BYTE* d = picture.GetRow(y);
                if (s.layout == kBgr) {
                    memcpy(d, row, size_t(w) * 3);
                } else {
                    for (int32_t x = 0; x < w; ++x, d += 3, row += 6) {
                        d[0] = row[5];
                        d[1] = row[3];
                        d[2] = row[1];
                    }
                }
            }
            return true;
        }
        const int depth = h.depth == 16 ? 8 : h.depth;
        const int format = depth == 1 ? Index1 : depth == 2 ? Index2 : depth == 4 ? Index4 : Index8;
        if (!picture.Create(w, hgt, format))
            return false;
        for (int32_t y = 0; y < hgt; ++y) {
            const BYTE* row = s.bytes.data() + size_t(y) * s.stride;
            BYTE* d = picture.GetRow(y);
            if (s.layout == kGrey16) {
                for (int32_t x = 0; x < w; ++x)
                    d[x] = row[2 * x + 1];
            } else {
                memcpy(d, row, size_t(picture.GetRowLength()));
                // The bits past the last pixel stay clear, as in a fresh buffer.
                const int used = int((int64_t(w) * depth) % 8);
                if (used != 0)
                    d[picture.GetRowLength() - 1] &= BYTE(0xFF00 >> used);
            }
        }
        if (grey) {
            GreyRamp(picture.GetPalette(), depth);
        } else {
            const int count = std::min(h.paletteCount, picture.GetPalette()->GetCount());
            for (int i = 0; i < count; ++i)
                picture.GetPalette()->SetColor(i, h.palette[i][0], h.palette[i][1], h.palette[i][2]);
        }
        return true;
    }
    *alpha = std::make_unique<CImageData>();
    if (!picture.Create(w, hgt, grey ? Index8 : R8G8B8) || !(*alpha)->Create(w, hgt, Index8))
        return false;
    if (grey)
        GreyRamp(picture.GetPalette(), 8);
    std::vector<BYTE> bgra(size_t(w) * 4);
    for (int32_t y = 0; y < hgt; ++y) {
        ToBgra(h, s, y, bgra.data());
        BYTE* d = picture.GetRow(y);
        BYTE* a = (*alpha)->GetRow(y);
        for (int32_t x = 0; x < w; ++x) {
            const BYTE* p = &bgra[size_t(x) * 4];
            if (grey) {
                d[x] = p[0];
            } else {
                d[3 * x] = p[0];
                d[3 * x + 1] = p[1];
                d[3 * x + 2] = p[2];
            }
            a[x] = p[3];
        }
    }
    return true;
}

} // namespace

CFormatPNG::CFormatPNG()
{
    Register();
}

bool CFormatPNG::CanLoad(const char* fileName)
{
    return HasExtension(fileName, "PNG");
}

ImageFrameList* CFormatPNG::LoadFrames(const char* fileName)
{
    m_largestDecoderBlock = 0;
    if (!HasExtension(fileName, "PNG"))
        return nullptr;
    PngHeader header;
    {
        std::unique_ptr<FILE, FileCloser> file(fopen(fileName, "rb"));
        if (!file || !ReadHeader(file.get(), &header))
            return nullptr;
    }
    if (header.width == 0 || header.height == 0 || header.width > INT_MAX || header.height > INT_MAX ||
        !ValidDepth(header.colorType, header.depth) || (header.colorType == kPalette && !header.hasPalette))
        return nullptr;
    // The same name the file calls opened, in the code page they use.
    const int wide = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (wide <= 0)
        return nullptr;
    std::vector<wchar_t> path(size_t(wide), 0);
    MultiByteToWideChar(CP_ACP, 0, fileName, -1, path.data(), wide);

    ComScope com;
    if (!com.Usable()) {
        LogError("CFormatPNG: the imaging component cannot start");
        return nullptr;
    }
    Samples samples;
    if (!DecodeSamples(path.data(), header, HasTransparency(header), &samples))
        return nullptr;
    m_largestDecoderBlock = samples.bytes.size();
    std::unique_ptr<CImageData> image, alpha;
    if (!Assemble(header, samples, &image, &alpha))
        return nullptr;
    ImageFrameList* frames = new ImageFrameList();
    frames->AddFrame(image.release(), alpha.release());
    return frames;
}
