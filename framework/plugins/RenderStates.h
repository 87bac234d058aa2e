/// @file
/// The renderer's public vocabulary: what every render-state number, blend
/// mode, texture-region flag, vertex-format bit and font argument means. The
/// numbers are a contract with separately built renderer libraries: never
/// change a value here.
///
/// Render states (IRenderer::SetRenderState(state, value, 0)); unknown states
/// are remembered and ignored:
///   0  culling: 0 draws both sides of every triangle (default), 1 drops
///      triangles that turn clockwise on screen, 2 those that turn
///      counter-clockwise.
///   1  depth off: 0 (default) tests and writes the depth buffer for meshes
///      and quads; non-zero neither tests nor writes it (for backgrounds and
///      glowing effects drawn over everything). Sprites, text and rectangles never
///      use depth.
///   2  lighting off: 0 (default) lights meshes whose vertex format has
///      normals with the light and the ambient colour; non-zero draws their
///      corner colours as they are.
///   3, 5, 6 the widgets' blending: a widget drawing with an opaque colour
///      sets 3 to 1, one drawing with a translucent colour sets 3 to 0, 5 to 4
///      and 6 to 5. The software renderer remembers them and draws as the
///      blend mode says.
///   21 background colour (ARGB) that Clear fills the frame with.
///   22 magnification filter, 23 minification filter: 0 and 1 pick the nearest
///      texel, 2 and above filter bilinearly (26 for both is bilinear).
///   25 alpha reference of the opaque blend mode: pixels whose alpha is at or
///      below it are not drawn (default 0: only fully transparent ones).
///   30 vertical sync: 0 presents at once, non-zero waits for the display's
///      refresh (the default where a display offers it; the environment
///      variable VARNEK_VSYNC=0 turns it off from the start).
///
/// Blend modes (IRenderer::SetBlendMode):
///   0, 1  opaque: the source replaces the frame (pixels of alpha <= state 25
///         are dropped, so colour-keyed texels stay transparent). Solid scenery.
///   2     alpha-tested: opaque, pixels of alpha below 128 dropped. The meshes.
///   3, 4, 6  alpha blending: source * a + frame * (1 - a). Text, GUI,
///         background tiles, shadows.
///   5, 7  additive: frame + source * a, saturating. Glowing effects.
///   Sprites and text are always blended: additively in modes 5 and 7,
///   alpha-blended in every other mode. Unknown modes draw opaque.
///
/// TextureRegion flags (DrawQuad, DrawSprite):
///   0x04 mirror left-right, 0x08 mirror top-bottom,
///   0x10 alpha-blend this call whatever the blend mode,
///   0x20 filter this call bilinearly whatever states 22 and 23 say.
///   The background tiles and the yolk splats pass 0x30.
///
/// Vertex formats (IRenderer::CreateMesh), bits of which parts of the mesh
/// records are used:
///   0x002 positions (always), 0x010 corner normals: the mesh is lit,
///   0x040 corner colours (without it the mesh is white),
///   0x080 a specular highlight in the light's specular colour,
///   0x100 texture coordinates: the texture chosen with SetTexture is applied.
///   0x152 is a lit, coloured model, 0x1D2 a lit, textured, shiny one.
///
/// Light (SetLight): every kind is a directional light shining along
/// `direction`; its ambient colour adds to the ambient of SetAmbient. Corner
/// colour = corner colour x (ambient + light ambient + diffuse x max(0, N.L))
/// + specular, each channel clamped.
///
/// Fonts. A font picture holds 96 glyph cells for the characters 32 to 127 in
/// 16 columns and 6 rows, read row by row from the top left; cell width =
/// picture width / 16, cell height = picture height / 6 (both exact). Each
/// glyph sits at the left edge of its cell, all on one common baseline; the
/// cell's background is transparent: pixels equal to the colour key and, in a
/// picture with an alpha channel, pixels of alpha 0.
///   Advance of a glyph in a proportional font: 1 + the index of the rightmost
///   column of its cell holding a non-transparent pixel; an empty cell (the
///   space) advances cell width / 3, at least 1. CharSpacing() is 1: the
///   pixels added after each character. TextWidth = sum of advances + spacing
///   after each character but the last (the widest line for several lines);
///   TextHeight = cell height per line. Characters outside 32..127 advance
///   like the space and draw nothing; '\n' starts a new line.
///   LoadFont(path, flags, key): flags 0x02 measures proportional advances
///   (else every glyph advances the cell width); 0x20 reads the picture's
///   luminance as the glyph's coverage: a white-on-black anti-aliased picture
///   drawn tinted with the text colour. Without 0x20 the picture's colours
///   are kept and tinted. key (ARGB, alpha ignored) is transparent. 34 (0x22)
///   and 0xFF000000 load an anti-aliased proportional font.
///   LoadFontImage(path, key): proportional; the picture's own colours are
///   kept and multiplied by the text colour; pixels equal to key are
///   transparent.
///   CreateDefaultFont(): a small built-in font (6 x 8 cells), no file.
///   DrawTextEx(font, x, y, text, top, bottom, outline, ...): the glyphs are
///   shaded from the top colour at their cell's top to the bottom colour at
///   its bottom; an outline colour with non-zero alpha is drawn one pixel
///   around the glyphs first.
#pragma once

#include <cstdint>

enum RenderState : int {
    kRenderStateCull = 0,
    kRenderStateDepthOff = 1,
    kRenderStateLightingOff = 2,
    kRenderStateWidgetOpaque = 3,
    kRenderStateWidgetSourceFactor = 5,
    kRenderStateWidgetFrameFactor = 6,
    kRenderStateBackground = 21,
    kRenderStateMagnifyFilter = 22,
    kRenderStateMinifyFilter = 23,
    kRenderStateAlphaReference = 25,
    kRenderStateVerticalSync = 30,
    kRenderStateCount = 32,
};

/// Values of the states above.
enum : uint32_t {
    /// kRenderStateCull
    kCullNone = 0,
    kCullClockwise = 1,
    kCullCounterClockwise = 2,
    /// kRenderStateMagnifyFilter and kRenderStateMinifyFilter: the value for
    /// bilinear filtering.
    kFilterBilinear = 26,
    /// kRenderStateWidgetSourceFactor and kRenderStateWidgetFrameFactor.
    kWidgetFactorSourceAlpha = 4,
    kWidgetFactorInverseSourceAlpha = 5,
};

/// IRenderer::SetBlendMode.
enum RenderBlendMode : int {
    kBlendNone = 0, ///< opaque, as kBlendOpaque
    kBlendOpaque = 1, ///< solid scenery, the GUI root's start of frame
    kBlendAlphaTest = 2, ///< the meshes, opaque widget fills
    kBlendAlpha = 3, ///< text
    kBlendAlphaFill = 4, ///< translucent fills, the background tiles
    kBlendAdditive = 5,
    kBlendAlphaSprite = 6, ///< widgets' pictures and captions, shadows, the title
    kBlendGlow = 7, ///< additive: glowing effects
};

enum RenderRegionFlag : uint32_t {
    kRegionMirrorX = 0x04,
    kRegionMirrorY = 0x08,
    kRegionAlphaBlend = 0x10,
    kRegionSmooth = 0x20,
};

enum RenderVertexFormat : uint32_t {
    kVertexPosition = 0x002,
    kVertexNormal = 0x010,
    kVertexColor = 0x040,
    kVertexSpecular = 0x080,
    kVertexTexture = 0x100,
};

enum RenderFontFlag : int {
    kFontProportional = 0x02,
    kFontCoverage = 0x20,
};
