#!/usr/bin/env python3
"""Makes the picture files the interoperability test reads.

ImageMagick (`convert`) writes every variant it can write; the ones it does
not write (16-bit TGA, TGA runs crossing rows, RLE4, RLE8 deltas, 5-6-5 bit
fields, short palettes, top-down bitmaps) are encoded here byte by byte.
For run-length bitmaps, which stb_image does not read, ImageMagick's own
decoding is stored beside them as raw RGBA (NAME.rgba) for the test to
compare with. Run from this folder; writes interop/.
"""
import os
import struct
import subprocess
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "interop")
W, H = 13, 7
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
           (128, 64, 32), (10, 200, 90), (250, 250, 250), (0, 0, 0), (90, 90, 200), (200, 120, 10)]


def index(x, y):
    # runs of three, repeated colours, twelve in all
    return ((x // 3) + y * 2) % len(COLOURS)


def colour(x, y):
    return COLOURS[index(x, y)]


def alpha(x, y):
    return (x * 37 + y * 23) % 256


def rich(x, y):
    # 91 different colours, for 8-bit palettes
    return ((x * 19) % 256, (y * 41) % 256, (x * 7 + y * 13) % 256)


def path(name):
    return os.path.join(OUT, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def convert(*args):
    subprocess.run(["convert", *args], check=True)


# ---- base pictures for ImageMagick -------------------------------------

def base_pictures():
    rows = bytes(c for y in range(H) for x in range(W) for c in colour(x, y))
    write("base.ppm", b"P6 %d %d 255\n" % (W, H) + rows)
    rgba = bytes(c for y in range(H) for x in range(W) for c in colour(x, y) + (alpha(x, y),))
    write("base-rgba.pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H) + rgba)
    many = bytes(c for y in range(H) for x in range(W) for c in rich(x, y))
    write("rich.ppm", b"P6 %d %d 255\n" % (W, H) + many)
    # 16-bit samples: high and low bytes differ
    low = lambda x, y: (x * 17 + y * 5) & 0xFF
    deep = b"".join(struct.pack(">HHH", r << 8 | low(x, y), g << 8 | low(y, x), b << 8 | 3)
                    for y in range(H) for x in range(W) for (r, g, b) in [colour(x, y)])
    write("deep.ppm", b"P6 %d %d 65535\n" % (W, H) + deep)
    deep_rgba = b"".join(struct.pack(">HHHH", r << 8 | low(x, y), g << 8 | 1, b << 8, alpha(x, y) << 8 | 5)
                         for y in range(H) for x in range(W) for (r, g, b) in [colour(x, y)])
    write("deep-rgba.pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (W, H)
          + deep_rgba)


def imagemagick_files():
    b, a, r, d, da = (path(n) for n in ("base.ppm", "base-rgba.pam", "rich.ppm", "deep.ppm", "deep-rgba.pam"))
    tga = [
        ("im-tga24-raw.tga", [b, "-type", "TrueColor", "-compress", "None"]),
        ("im-tga24-rle.tga", [b, "-type", "TrueColor", "-compress", "RLE"]),
        ("im-tga24-raw-top.tga", [b, "-type", "TrueColor", "-compress", "None", "-orient", "TopLeft"]),
        ("im-tga32-raw.tga", [a, "-compress", "None"]),
        ("im-tga32-rle.tga", [a, "-compress", "RLE"]),
        ("im-tga32-rle-top.tga", [a, "-compress", "RLE", "-orient", "TopLeft"]),
        ("im-tga8-map-raw.tga", [b, "-type", "Palette", "-compress", "None"]),
        ("im-tga8-map-rle.tga", [b, "-type", "Palette", "-compress", "RLE"]),
        ("im-tga8-map-raw-top.tga", [b, "-type", "Palette", "-compress", "None", "-orient", "TopLeft"]),
        ("im-tga8-grey-raw.tga", [b, "-type", "Grayscale", "-compress", "None"]),
        ("im-tga8-grey-rle.tga", [b, "-type", "Grayscale", "-compress", "RLE"]),
    ]
    bmp = [
        ("im-bmp1.bmp", [b, "-monochrome", "BMP3:"]),
        ("im-bmp4.bmp", [b, "-type", "Palette", "-compress", "None", "BMP3:"]),
        ("im-bmp8.bmp", [r, "-type", "Palette", "-compress", "None", "BMP3:"]),
        ("im-bmp8-rle.bmp", [r, "-type", "Palette", "-compress", "RLE", "BMP3:"]),
        ("im-bmp24.bmp", [b, "-type", "TrueColor", "BMP3:"]),
        # 124-byte header: masks inside it, pixels at the offset it gives
        ("im-bmp32-v5.bmp", [a, "BMP:"]),
        ("im-bmp16-565-v5.bmp", [b, "-define", "bmp:subtype=RGB565", "BMP:"]),
    ]
    png = [
        ("im-png-grey1.png", [b, "-monochrome", "-define", "png:color-type=0", "-define", "png:bit-depth=1"]),
        ("im-png-grey2.png", [b, "-colorspace", "Gray", "-depth", "2", "-define", "png:color-type=0",
                              "-define", "png:bit-depth=2"]),
        ("im-png-grey4.png", [b, "-colorspace", "Gray", "-depth", "4", "-define", "png:color-type=0",
                              "-define", "png:bit-depth=4"]),
        ("im-png-grey8.png", [b, "-colorspace", "Gray", "-define", "png:color-type=0", "-define", "png:bit-depth=8"]),
        ("im-png-grey16.png", [d, "-colorspace", "Gray", "-define", "png:color-type=0",
                               "-define", "png:bit-depth=16"]),
        ("im-png-palette.png", [b, "PNG8:"]),
        ("im-png-palette-trns.png", [b, "-transparent", "#FF00FF", "PNG8:"]),
        ("im-png-palette4.png", [b, "-define", "png:bit-depth=4", "PNG8:"]),
        ("im-png-rgb8.png", [b, "PNG24:"]),
        ("im-png-rgb16.png", [d, "PNG48:"]),
        ("im-png-grey-alpha.png", [a, "-colorspace", "Gray", "-define", "png:color-type=4",
                                   "-define", "png:bit-depth=8"]),
        ("im-png-rgba8.png", [a, "PNG32:"]),
        ("im-png-rgba16.png", [da, "PNG64:"]),
    ]
    for name, args in tga + bmp + png:
        target = path(name)
        if args[-1].endswith(":"):
            prefix = args.pop()
            target = prefix + target
        convert(*args, target)


# ---- hand-made files ----------------------------------------------------

def c15(r, g, b):
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)


def c16(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def tga_header(image_type, depth, descriptor, map_length=0):
    return struct.pack("<BBBHHBHHHHBB", 0, 1 if map_length else 0, image_type, 0, map_length,
                       24 if map_length else 0, 0, 0, W, H, depth, descriptor)


def tga_rows(top_first):
    return range(H) if top_first else range(H - 1, -1, -1)


def tga_rle(pixels):
    """Run-length packets over the whole stream, crossing rows freely."""
    out = bytearray()
    i = 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
            run += 1
        if run > 1:
            out.append(0x80 | (run - 1))
            out += pixels[i]
            i += run
            continue
        start = i
        while i < len(pixels) and i - start < 128 and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i]):
            i += 1
        if i == start:
            i += 1
        out.append(i - start - 1)
        for p in pixels[start:i]:
            out += p
    return bytes(out)


def handmade_tga():
    def stream(fn, top_first):
        return [fn(x, y) for y in tga_rows(top_first) for x in range(W)]

    p16 = lambda x, y: struct.pack("<H", c15(*colour(x, y)) | (0x8000 if x % 2 else 0))
    write("our-tga16-raw.tga", tga_header(2, 16, 0) + b"".join(stream(p16, False)))
    write("our-tga15-rle-top.tga", tga_header(10, 15, 0x20) + tga_rle(stream(p16, True)))
    p24 = lambda x, y: bytes(reversed(colour(x, y)))
    write("our-tga24-rle-cross.tga", tga_header(10, 24, 0) + tga_rle(stream(p24, False)))
    p32 = lambda x, y: bytes(reversed(colour(x, y))) + bytes([alpha(x, y) & 0xF0])
    write("our-tga32-rle-top.tga", tga_header(10, 32, 0x28) + tga_rle(stream(p32, True)))
    cmap = b"".join(bytes(reversed(c)) for c in COLOURS)
    p8 = lambda x, y: bytes([index(x, y)])
    write("our-tga8-map-rle-top.tga", tga_header(9, 8, 0x20, len(COLOURS)) + cmap + tga_rle(stream(p8, True)))
    # a one-row picture whose single run covers it all
    write("our-tga8-grey-run.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 11, 0, 0, 0, 0, 0, W, 1, 8, 0)
          + bytes([0x80 | (W - 1), 77]))


def bmp_file(bits, height_sign, body, palette=b"", compression=0, colours_used=0, masks=b""):
    offset = 54 + len(masks) + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, W, H * height_sign, 1, bits, compression, 0, 2835, 2835,
                       colours_used, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + masks + palette + body


def bmp_rows(row_fn, height_sign):
    rows = range(H) if height_sign < 0 else range(H - 1, -1, -1)
    out = bytearray()
    for y in rows:
        row = row_fn(y)
        out += row + bytes((4 - len(row) % 4) % 4)
    return bytes(out)


def palette_bytes(colours):
    return b"".join(bytes([b, g, r, 0]) for (r, g, b) in colours)


def pack4(indices):
    indices = list(indices) + [0] * (len(indices) % 2)
    return bytes(indices[i] << 4 | indices[i + 1] for i in range(0, len(indices), 2))


def handmade_bmp():
    pal = palette_bytes(COLOURS)
    row8 = lambda y: bytes(index(x, y) for x in range(W))
    row4 = lambda y: pack4([index(x, y) for x in range(W)])
    write("our-bmp8-short-palette.bmp", bmp_file(8, 1, bmp_rows(row8, 1), pal, colours_used=len(COLOURS)))
    write("our-bmp4-short-palette.bmp", bmp_file(4, 1, bmp_rows(row4, 1), pal, colours_used=len(COLOURS)))
    write("our-bmp8-topdown.bmp", bmp_file(8, -1, bmp_rows(row8, -1), pal, colours_used=len(COLOURS)))
    row1 = lambda y: bytes(sum(((index(x, y) & 1) << (7 - (x - x0))) for x in range(x0, min(x0 + 8, W)))
                           for x0 in range(0, W, 8))
    write("our-bmp1-topdown.bmp", bmp_file(1, -1, bmp_rows(row1, -1), palette_bytes([(0, 0, 0), (255, 255, 255)])))
    row24 = lambda y: b"".join(bytes(reversed(colour(x, y))) for x in range(W))
    write("our-bmp24-topdown.bmp", bmp_file(24, -1, bmp_rows(row24, -1)))
    row555 = lambda y: b"".join(struct.pack("<H", c15(*colour(x, y))) for x in range(W))
    write("our-bmp16-555.bmp", bmp_file(16, 1, bmp_rows(row555, 1)))
    row565 = lambda y: b"".join(struct.pack("<H", c16(*colour(x, y))) for x in range(W))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write("our-bmp16-565.bmp", bmp_file(16, 1, bmp_rows(row565, 1), compression=3, masks=masks))
    row32 = lambda y: b"".join(bytes(reversed(colour(x, y))) + b"\0" for x in range(W))
    write("our-bmp32.bmp", bmp_file(32, -1, bmp_rows(row32, -1)))

    # RLE8: runs, absolute runs (odd ones padded), end of line, a delta
    # that skips pixels, end of picture
    rle8 = bytearray()
    for stored in range(H):
        y = H - 1 - stored
        idx = [index(x, y) for x in range(W)]
        if stored == 2:
            rle8 += bytes([2, idx[0], 0, 2, 3, 1])  # two pixels, then 3 right and 1 row on
            continue
        if stored == 3:
            rle8 += bytes([0, 0])  # rest of this row stays index 0
            continue
        rle8 += bytes([3, idx[0]])
        rle8 += bytes([0, 5]) + bytes(idx[3:8]) + b"\0"
        rle8 += bytes([W - 8, idx[8]]) + bytes([0, 0])
    rle8 += bytes([0, 1])
    write("our-bmp8-rle-delta.bmp", bmp_file(8, 1, bytes(rle8), pal, compression=1, colours_used=len(COLOURS)))

    # RLE4: alternating runs, absolute runs of odd nibble counts with padding
    rle4 = bytearray()
    for stored in range(H):
        y = H - 1 - stored
        idx = [index(x, y) for x in range(W)]
        rle4 += bytes([3, idx[0] << 4 | idx[0]])
        rle4 += bytes([0, 5]) + pack4(idx[3:8]) + b"\0"  # 3 bytes, padded
        rle4 += bytes([0, 3]) + pack4(idx[8:11])          # 2 bytes, no padding
        rle4 += bytes([2, idx[11] << 4 | idx[12]]) + bytes([0, 0])
    rle4 += bytes([0, 1])
    write("our-bmp4-rle.bmp", bmp_file(4, 1, bytes(rle4), pal, compression=2, colours_used=len(COLOURS)))


def references():
    """ImageMagick's decoding of the run-length bitmaps, as raw RGBA."""
    for name in ("im-bmp8-rle.bmp", "our-bmp8-rle-delta.bmp", "our-bmp4-rle.bmp"):
        convert(path(name), "-depth", "8", "RGBA:" + path(name + ".rgba"))


def main():
    os.makedirs(OUT, exist_ok=True)
    base_pictures()
    imagemagick_files()
    handmade_tga()
    handmade_bmp()
    references()
    for name in ("base.ppm", "base-rgba.pam", "rich.ppm", "deep.ppm", "deep-rgba.pam"):
        os.remove(path(name))


if __name__ == "__main__":
    main()
