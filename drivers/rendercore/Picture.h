// A picture as both renderers take it in: A8R8G8B8 texels, rows top down,
// natural pitch. Reading one goes through the "ImageLoader" service (the
// handler is picked by the file name), writing one through its TGA handler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CImageData;
class CImageLoader;
class IEnvironment;
struct Texture;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Whether any texel may be other than opaque: the picture's format has
    // alpha, it came with an alpha picture, or a colour key was applied.
    bool hasAlpha = false;
};

// The image loader the environment offers, else the process's own.
CImageLoader* FindImageLoader(IEnvironment* environment);

// A picture from a decoded image and its optional alpha picture (one value
// per pixel, as PNG pictures with alpha arrive), with the texels of
// `colourKey`'s colour made transparent when the key is not 0. `who` names
// the renderer in the diagnostic line of a failure.
bool PictureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey, Picture& out,
                      const char* who);

// Reads the file `path` (a game path, resolved against the program's folder)
// into a picture, as PictureFromImage makes it.
bool LoadPicture(IEnvironment* environment, const char* path, uint32_t colourKey, Picture& out, const char* who);

// Fills the record the program reads of a texture made from `picture`:
// the renderer's tag, the pixel format (A8R8G8B8 where the picture has
// alpha, X8R8G8B8 otherwise) and the size; every other word 0.
void DescribeTexture(Texture& record, uint32_t tag, const Picture& picture);

// A font picture whose glyphs are drawn in white on black: each texel's
// brightness (times its alpha, where the picture has alpha) becomes the
// alpha of a white texel.
void CoverageToAlpha(Picture& picture);

// Writes width x height ARGB texels as a TGA screenshot at the game path
// `path`, with a diagnostic line either way.
bool SaveScreenshot(IEnvironment* environment, const char* path, const uint32_t* argb, int width, int height,
                    const char* who);
