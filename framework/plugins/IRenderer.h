/// @file
/// The drawing service of a renderer plug-in library, registered as
/// "Renderer". The object is itself the IService (slots 0-3). The slots below
/// are a contract with separately built libraries: every listed operation
/// keeps its slot number, and the ReservedN entries hold the places of the
/// slots this program never calls. Never insert, remove or reorder a virtual
/// function here.
///
/// Conventions: positions and sizes in pixels, origin at the top left of the
/// drawing surface; colours are ARGB words, 0xFFFFFFFF (-1) is opaque white;
/// matrices are 16 floats, row vectors, translation in the last row,
/// left-handed, depth 0 to 1. Paths are the program's own ("data\title.tga"):
/// a relative path is resolved against the program's base directory and
/// backslashes are accepted.
#pragma once

#include <cstdint>
#include <string>

#include "framework/IService.h"
#include "framework/plugins/RenderStates.h"
#include "platform/SystemTypes.h"

class IEnvironment;
class IFont;
struct Light;
struct MeshData;
struct Texture;
struct TextureRegion;

/// Kinds of SetTransform and GetTransform.
enum RenderTransform : int {
    kTransformWorld = 0,
    kTransformProjection = 1,
    kTransformView = 2,
};

/// The drawing service of a renderer plug-in: frames, transforms, textures, meshes, fonts, sprites and quads,
/// registered as "Renderer". The plug-in library owns the object and everything it makes (textures, meshes, fonts)
/// until Shutdown. Fixed slot order: never insert, remove or reorder a virtual function.
class IRenderer : public IService {
public:
    virtual void Reserved4() {} ///< Reserved slot 4: holds the place of an operation no program calls.
    virtual void Reserved5() {} ///< Reserved slot 5: holds the place of an operation no program calls.
    virtual void Reserved6() {} ///< Reserved slot 6: holds the place of an operation no program calls.
    virtual void Reserved7() {} ///< Reserved slot 7: holds the place of an operation no program calls.
    virtual void Reserved8() {} ///< Reserved slot 8: holds the place of an operation no program calls.
    virtual void Reserved9() {} ///< Reserved slot 9: holds the place of an operation no program calls.
    virtual void Reserved10() {} ///< Reserved slot 10: holds the place of an operation no program calls.
    virtual void Reserved11() {} ///< Reserved slot 11: holds the place of an operation no program calls.
    virtual void Reserved12() {} ///< Reserved slot 12: holds the place of an operation no program calls.
    virtual void Reserved13() {} ///< Reserved slot 13: holds the place of an operation no program calls.
    virtual void Reserved14() {} ///< Reserved slot 14: holds the place of an operation no program calls.
    virtual void Reserved15() {} ///< Reserved slot 15: holds the place of an operation no program calls.
    virtual void Reserved16() {} ///< Reserved slot 16: holds the place of an operation no program calls.
    virtual void Reserved17() {} ///< Reserved slot 17: holds the place of an operation no program calls.

    /// 18. Starts the renderer on window with a drawing surface of width x
    /// height (the program passes 640, 480, 16, window, 0, environment).
    /// bitsPerPixel and flags are hints the renderer may ignore. The
    /// environment is the one the renderer registers or looks up services in
    /// (e.g. "ImageLoader"). Returns false when it cannot draw; the caller
    /// then fails its start-up.
    virtual bool Init(int width, int height, int bitsPerPixel, HWND window, int flags, IEnvironment* environment) = 0;
    /// 19. Releases everything Init and later calls created (textures, fonts,
    /// meshes). Called before the library is freed; the object itself is not
    /// deleted. Init may be called again afterwards.
    virtual void Shutdown() = 0;
    /// 20. Called after the window was resized: re-adapts the presentation to
    /// the new window size. Textures, fonts and meshes stay valid; the
    /// caller forgets only its console font and creates it again.
    virtual void ResetDevice() = 0;
    virtual void Reserved21() {} ///< Reserved slot 21: holds the place of an operation no program calls.
    /// 22. Sets the matrix of kind (RenderTransform) to the 16 floats at
    /// matrix. A null matrix is ignored.
    virtual void SetTransform(int kind, const float* matrix) = 0;
    /// 23. Begins a frame. False means this frame cannot be drawn; the caller
    /// then skips it (no EndFrame, no Present).
    virtual bool BeginFrame() = 0;
    /// 24. Ends the frame begun by BeginFrame.
    virtual void EndFrame() = 0;
    /// 25. Shows the finished frame in the window. The program passes 0, 0.
    virtual void Present(int reserved1, int reserved2) = 0;
    /// 26. Switches between windowed and full screen (Alt+Enter). The
    /// drawing surface keeps its size.
    virtual void ToggleFullscreen() = 0;
    virtual void Reserved27() {} ///< Reserved slot 27: holds the place of an operation no program calls.
    virtual void Reserved28() {} ///< Reserved slot 28: holds the place of an operation no program calls.
    virtual void Reserved29() {} ///< Reserved slot 29: holds the place of an operation no program calls.
    /// 30. Sets render state number state to value (RenderStates.h);
    /// kRenderStateBackground is the background colour. The program passes 0 as extra. Unknown
    /// states are ignored.
    virtual void SetRenderState(int state, uint32_t value, int extra) = 0;
    /// 31. Sets the clip rectangle to the four ints {x, y, w, h} at rect;
    /// drawing outside it is discarded. A null rect means the whole surface.
    virtual void SetClipRect(const int* rect) = 0;
    /// 32. Writes the current clip rectangle {x, y, w, h} into out[0..3].
    virtual void GetClipRect(int* out) = 0;
    /// 33. Copies the current matrix of kind into out[0..15] and returns out.
    virtual const float* GetTransform(float* out, int kind) = 0;
    /// 34, 35. Size of the drawing surface in pixels (not of the window).
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    /// 36. Clears the colour buffer to the background colour (when colour is
    /// non-zero) and the depth buffer (when depth is non-zero). The program
    /// calls Clear(1, 1) first in every frame.
    virtual void Clear(int colour, int depth) = 0;
    virtual void Reserved37() {} ///< Reserved slot 37: holds the place of an operation no program calls.
    virtual void Reserved38() {} ///< Reserved slot 38: holds the place of an operation no program calls.
    virtual void Reserved39() {} ///< Reserved slot 39: holds the place of an operation no program calls.
    /// 40. Loads a picture through the "ImageLoader" service into a texture.
    /// Pixels of colour colourKey (ARGB, alpha ignored) become transparent
    /// unless colourKey is 0; a picture with its own alpha keeps it. flags:
    /// the program passes 0. Null (with a log line) when the file is missing
    /// or unreadable. The texture stays the renderer's until Shutdown.
    virtual Texture* LoadTexture(const char* path, int flags, uint32_t colourKey) = 0;
    /// 41. Selects texture (null: untextured drawing) for stage. The program
    /// calls SetTexture(0, 0) before DrawColorQuad.
    virtual void SetTexture(Texture* texture, int stage) = 0;
    virtual void Reserved42() {} ///< Reserved slot 42: holds the place of an operation no program calls.
    /// 43. Sets light number index (the program uses 0) to *light.
    virtual void SetLight(int index, const Light* light) = 0;
    /// 44. Sets the ambient light from five words; the second is the ambient
    /// ARGB colour, the others are 0 in this program.
    virtual void SetAmbient(const int32_t* ambient) = 0;
    /// 45. Builds a device mesh from mesh (which the caller keeps and may
    /// discard afterwards). vertexFormat says which vertex parts to use
    /// (RenderVertexFormat bits in RenderStates.h): 0x152 for
    /// lit, coloured meshes, 0x1D2 for lit, textured, shiny ones. Returns a handle for DrawMesh, 0 on failure.
    virtual int CreateMesh(const MeshData* mesh, uint32_t vertexFormat) = 0;
    virtual void Reserved46() {} ///< Reserved slot 46: holds the place of an operation no program calls.
    virtual void Reserved47() {} ///< Reserved slot 47: holds the place of an operation no program calls.
    virtual void Reserved48() {} ///< Reserved slot 48: holds the place of an operation no program calls.
    virtual void Reserved49() {} ///< Reserved slot 49: holds the place of an operation no program calls.
    /// 50. Draws the mesh with the current transforms, light and states. The
    /// program passes 0, 0 for the last two. An unknown handle draws nothing.
    virtual void DrawMesh(int handle, int reserved1, int reserved2) = 0;
    virtual void Reserved51() {} ///< Reserved slot 51: holds the place of an operation no program calls.
    /// 52. Loads a font from a font picture: the program passes 34
    /// (kFontProportional | kFontCoverage) and 0xFF000000, whose meaning
    /// RenderStates.h gives. Null on failure.
    virtual IFont* LoadFont(const char* path, int parameter, uint32_t colour) = 0;
    /// 53. Loads a bitmap font file whose pixels of colour colourKey are
    /// transparent. Null on failure.
    virtual IFont* LoadFontImage(const char* path, uint32_t colourKey) = 0;
    /// 54. Creates the renderer's built-in font (never null).
    virtual IFont* CreateDefaultFont() = 0;
    /// 55. Draws text with its top-left corner at x, y. topColour and
    /// bottomColour shade the glyphs from top to bottom, outlineColour is
    /// the renderer's second colour; the program passes 0 for the rest.
    virtual void DrawTextEx(IFont* font, int x, int y, const std::string* text, uint32_t topColour,
                            uint32_t bottomColour, uint32_t outlineColour, int reserved1, int reserved2, int reserved3,
                            int reserved4) = 0;
    /// 56. Draws text with its top-left corner at x, y in colour. flags: the
    /// program passes 0. A null font or text draws nothing.
    virtual void DrawText(IFont* font, int x, int y, const std::string* text, uint32_t colour, int flags) = 0;
    virtual void Reserved57() {} ///< Reserved slot 57: holds the place of an operation no program calls.
    virtual void Reserved58() {} ///< Reserved slot 58: holds the place of an operation no program calls.
    virtual void Reserved59() {} ///< Reserved slot 59: holds the place of an operation no program calls.
    virtual void Reserved60() {} ///< Reserved slot 60: holds the place of an operation no program calls.
    virtual void Reserved61() {} ///< Reserved slot 61: holds the place of an operation no program calls.
    virtual void Reserved62() {} ///< Reserved slot 62: holds the place of an operation no program calls.
    virtual void Reserved63() {} ///< Reserved slot 63: holds the place of an operation no program calls.
    virtual void Reserved64() {} ///< Reserved slot 64: holds the place of an operation no program calls.
    virtual void Reserved65() {} ///< Reserved slot 65: holds the place of an operation no program calls.
    virtual void Reserved66() {} ///< Reserved slot 66: holds the place of an operation no program calls.
    virtual void Reserved67() {} ///< Reserved slot 67: holds the place of an operation no program calls.
    virtual void Reserved68() {} ///< Reserved slot 68: holds the place of an operation no program calls.
    virtual void Reserved69() {} ///< Reserved slot 69: holds the place of an operation no program calls.
    virtual void Reserved70() {} ///< Reserved slot 70: holds the place of an operation no program calls.
    /// 71. Fills the rectangle x, y, w, h with colour (blended by the current
    /// blend mode). The program passes 0 for the last four.
    virtual void FillRect(int x, int y, int w, int h, uint32_t colour, int reserved1, int reserved2, int reserved3,
                          int reserved4) = 0;
    /// 72. As FillRect; the eight words before the colour and the four after
    /// it are the renderer's own (the program passes 0 for all of them).
    virtual void FillRectEx(int x, int y, int w, int h, int extra1, int extra2, int extra3, int extra4, int extra5,
                            int extra6, int extra7, int extra8, uint32_t colour, int extra9, int extra10, int extra11,
                            int extra12) = 0;
    virtual void Reserved73() {} ///< Reserved slot 73: holds the place of an operation no program calls.
    virtual void Reserved74() {} ///< Reserved slot 74: holds the place of an operation no program calls.
    virtual void Reserved75() {} ///< Reserved slot 75: holds the place of an operation no program calls.
    virtual void Reserved76() {} ///< Reserved slot 76: holds the place of an operation no program calls.
    virtual void Reserved77() {} ///< Reserved slot 77: holds the place of an operation no program calls.
    virtual void Reserved78() {} ///< Reserved slot 78: holds the place of an operation no program calls.
    /// 79. Draws an untextured quad in 3D through the current transforms.
    /// Each corner points at three floats x, y, z (a vector3); the corners
    /// go around in the order 0, 1, 3, 2 (a strip: 0-1-2 and 1-3-2 are its
    /// triangles). The program passes 0 for the last three.
    virtual void DrawColorQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t colour,
                               int reserved1, int reserved2, int reserved3) = 0;
    /// 80. As DrawColorQuad, textured with region (its texture and
    /// umin..vmax; corner 0 gets (umin, vmin), 1 (umax, vmin), 2 (umin,
    /// vmax), 3 (umax, vmax)) and tinted with colour. The program passes
    /// 0, 0, 0, -1 for the last four.
    virtual void DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3,
                          const TextureRegion* region, uint32_t colour, int reserved1, int reserved2, int reserved3,
                          int reserved4) = 0;
    virtual void Reserved81() {} ///< Reserved slot 81: holds the place of an operation no program calls.
    /// 82. Draws region as a screen-space sprite with its top-left corner at
    /// x, y, tinted with colour and stretched to w x h; -1 for w or h means
    /// the region's own width or height. region->flags carry mirroring and
    /// other drawing flags (RenderRegionFlag in RenderStates.h). The
    /// program passes -1 and 0 for the last two.
    virtual void DrawSprite(int x, int y, const TextureRegion* region, uint32_t colour, int w, int h, int reserved1,
                            int reserved2) = 0;
    virtual void Reserved83() {} ///< Reserved slot 83: holds the place of an operation no program calls.
    virtual void Reserved84() {} ///< Reserved slot 84: holds the place of an operation no program calls.
    virtual void Reserved85() {} ///< Reserved slot 85: holds the place of an operation no program calls.
    /// 86. Selects how following drawing combines with the frame; the
    /// program uses modes 1, 2, 3, 4, 6 and 7 (RenderBlendMode in
    /// RenderStates.h).
    virtual void SetBlendMode(int mode) = 0;
    /// 87. Writes the last presented frame as a TGA picture to path (through
    /// the "ImageLoader" service), overwriting an existing file.
    virtual void SaveScreenshot(const char* path) = 0;

protected:
    ~IRenderer() = default;
};

/// The export of a renderer library that hands out its object:
/// extern "C" IRenderer* GetInterface(). The library also says its kind
/// (framework/plugins/PluginKind.h).
typedef IRenderer* (*GetRendererInterface)();
