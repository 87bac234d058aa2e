// The plug-in tables are shared with separately built libraries: a listed
// operation that moves to another slot breaks every plug-in.
#include "support/VtableSlot.h"

#include "framework/plugins/IFont.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/RenderStates.h"
#include "framework/plugins/SilentSound.h"
#include "framework/plugins/Texture.h"
#include "framework/plugins/TextureRegion.h"

#include <gtest/gtest.h>

namespace {

// One expected number under a readable name. The vocabulary test reuses it for plain constants, so
// the two values are long rather than a slot type.
struct SlotCase {
    const char* name;
    long actual;
    long expected;
};

// Uses EXPECT and not ASSERT, so one run reports the whole set of moved entries. The pattern of
// failures then shows where the table shifted.
void ExpectSlots(const SlotCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(cases[i].actual, cases[i].expected) << cases[i].name;
}

// Builds a SlotCase from a member function. The function's name is turned into text, so a failure
// names the operation and not just two numbers.
#define SLOT(cls, fn, expected)                                                                                        \
    SlotCase                                                                                                           \
    {                                                                                                                  \
#fn, VtableIndex(&cls::fn), expected                                                                           \
    }
// Same as SLOT, but counted with SlotAfterDestructor, for the interfaces whose tables hold a
// virtual destructor. Compilers differ there: the Itanium C++ ABI gives a virtual destructor two
// table entries and the Microsoft one gives it one, so a plain index would not be the same number
// on both.
#define DSLOT(cls, fn, expected)                                                                                       \
    SlotCase                                                                                                           \
    {                                                                                                                  \
#fn, SlotAfterDestructor(&cls::fn), expected                                                                   \
    }

} // namespace

// The listed numbers also guard the unlisted slots between them. If one virtual function were
// inserted between OnDetach (3) and Init (18), the first four rows would still pass, while Init
// would become 19 and the rows after it would be off by one as well.
TEST(PluginContracts, RendererSlots)
{
    const SlotCase cases[] = {
        SLOT(IRenderer, OnServiceAdded, 0),  SLOT(IRenderer, OnServiceRemoved, 1),
        SLOT(IRenderer, OnAttach, 2),        SLOT(IRenderer, OnDetach, 3),
        SLOT(IRenderer, Init, 18),           SLOT(IRenderer, Shutdown, 19),
        SLOT(IRenderer, ResetDevice, 20),    SLOT(IRenderer, SetTransform, 22),
        SLOT(IRenderer, BeginFrame, 23),     SLOT(IRenderer, EndFrame, 24),
        SLOT(IRenderer, Present, 25),        SLOT(IRenderer, ToggleFullscreen, 26),
        SLOT(IRenderer, SetRenderState, 30), SLOT(IRenderer, SetClipRect, 31),
        SLOT(IRenderer, GetClipRect, 32),    SLOT(IRenderer, GetTransform, 33),
        SLOT(IRenderer, GetWidth, 34),       SLOT(IRenderer, GetHeight, 35),
        SLOT(IRenderer, Clear, 36),          SLOT(IRenderer, LoadTexture, 40),
        SLOT(IRenderer, SetTexture, 41),     SLOT(IRenderer, SetLight, 43),
        SLOT(IRenderer, SetAmbient, 44),     SLOT(IRenderer, CreateMesh, 45),
        SLOT(IRenderer, DrawMesh, 50),       SLOT(IRenderer, LoadFont, 52),
        SLOT(IRenderer, LoadFontImage, 53),  SLOT(IRenderer, CreateDefaultFont, 54),
        SLOT(IRenderer, DrawTextEx, 55),     SLOT(IRenderer, DrawText, 56),
        SLOT(IRenderer, FillRect, 71),       SLOT(IRenderer, FillRectEx, 72),
        SLOT(IRenderer, DrawColorQuad, 79),  SLOT(IRenderer, DrawQuad, 80),
        SLOT(IRenderer, DrawSprite, 82),     SLOT(IRenderer, SetBlendMode, 86),
        SLOT(IRenderer, SaveScreenshot, 87),
    };
    ExpectSlots(cases, std::size(cases));
}

TEST(PluginContracts, FontSlots)
{
    const SlotCase cases[] = {
        SLOT(IFont, TextWidth, 0),
        SLOT(IFont, TextHeight, 1),
        SLOT(IFont, CharSpacing, 2),
    };
    ExpectSlots(cases, std::size(cases));
}

// Reserved56 is listed although it is a reserved entry: it pins the length of the table, so an
// entry added or dropped in the unlisted stretch after SetFrequency (32) shows up too.
TEST(PluginContracts, SoundSlots)
{
    const SlotCase cases[] = {
        DSLOT(ISound, Init, 2),        DSLOT(ISound, Shutdown, 3),
        DSLOT(ISound, LoadSound, 8),   DSLOT(ISound, Play, 18),
        DSLOT(ISound, PlayLooped, 20), DSLOT(ISound, Stop, 23),
        DSLOT(ISound, StopAll, 25),    DSLOT(ISound, SetFrequency, 32),
        DSLOT(ISound, Reserved56, 56), // the last of 57 slots
    };
    ExpectSlots(cases, std::size(cases));
}

// Update is taken from IUpdater and counted with SLOT, because it sits in the table of that base
// part and not in the input's own leading table. Its slot 2 is therefore unrelated to Shutdown's
// slot 2 above it.
TEST(PluginContracts, InputSlots)
{
    const SlotCase cases[] = {
        DSLOT(IInput, Init, 1),
        DSLOT(IInput, Shutdown, 2),
        DSLOT(IInput, IsKeyDown, 15),
        DSLOT(IInput, WasKeyPressed, 17),
        DSLOT(IInput, SetFixedStep, 18),
        DSLOT(IInput, IsTabReversed, 25),
        DSLOT(IInput, GetMousePosition, 30),
        SLOT(IUpdater, Update, 2),
    };
    ExpectSlots(cases, std::size(cases));
}

// The numbers behind the names travel to separately built plug-ins, and the
// key codes are the ones the input records carry: a renumbered name would
// still agree with everything built here and break every other library.
TEST(PluginContracts, VocabularyKeepsItsNumbers)
{
// Builds the same SlotCase from a constant. The cast to long lets enumerators and integer
// constants of different types share one array, and the name is again kept as text for the failure
// message.
#define VALUE(name, expected)                                                                                          \
    SlotCase                                                                                                           \
    {                                                                                                                  \
#name, static_cast < long>(name), expected                                                                     \
    }
    const SlotCase cases[] = {
        VALUE(kRenderStateCull, 0),
        VALUE(kRenderStateDepthOff, 1),
        VALUE(kRenderStateLightingOff, 2),
        VALUE(kRenderStateWidgetOpaque, 3),
        VALUE(kRenderStateWidgetSourceFactor, 5),
        VALUE(kRenderStateWidgetFrameFactor, 6),
        VALUE(kRenderStateBackground, 21),
        VALUE(kRenderStateMagnifyFilter, 22),
        VALUE(kRenderStateMinifyFilter, 23),
        VALUE(kRenderStateAlphaReference, 25),
        VALUE(kRenderStateVerticalSync, 30),
        VALUE(kFilterBilinear, 26),
        VALUE(kCullClockwise, 1),
        VALUE(kWidgetFactorSourceAlpha, 4),
        VALUE(kWidgetFactorInverseSourceAlpha, 5),
        VALUE(kBlendOpaque, 1),
        VALUE(kBlendAlphaTest, 2),
        VALUE(kBlendAlpha, 3),
        VALUE(kBlendAlphaFill, 4),
        VALUE(kBlendAdditive, 5),
        VALUE(kBlendAlphaSprite, 6),
        VALUE(kBlendGlow, 7),
        VALUE(kRegionMirrorX, 0x04),
        VALUE(kRegionMirrorY, 0x08),
        VALUE(kRegionAlphaBlend, 0x10),
        VALUE(kRegionSmooth, 0x20),
        VALUE(kVertexPosition, 0x002),
        VALUE(kVertexNormal, 0x010),
        VALUE(kVertexColor, 0x040),
        VALUE(kVertexSpecular, 0x080),
        VALUE(kVertexTexture, 0x100),
        VALUE(kFontProportional, 0x02),
        VALUE(kFontCoverage, 0x20),
        VALUE(kKeyEscape, 1),
        VALUE(kKeyP, 25),
        VALUE(kKeyN, 49),
        VALUE(kKeySpace, 57),
        VALUE(kKeyF3, 61),
        VALUE(kKeyLeft, 203),
        VALUE(kKeyRight, 205),
        VALUE(kKeyUp, 200),
        VALUE(kKeyDown, 208),
        VALUE(kKeyTab, 15),
        VALUE(kKeyEnter, 28),
        VALUE(kKeyPadEnter, 156),
        VALUE(kKeyLeftShift, 42),
        VALUE(kKeyRightShift, 54),
    };
#undef VALUE
    ExpectSlots(cases, std::size(cases));
}

namespace {

// Just enough of an input plug-in to look at where its parts lie.
class LayoutInput : public IInput {
public:
    // These overrides exist so that the class can be instantiated. The layout test calls none of
    // them itself, so their results carry no meaning.
    bool Init(IEnvironment*, HWND) override { return true; }
    void Shutdown() override {}
    bool IsKeyDown(int) override { return false; }
    bool WasKeyPressed(int) override { return false; }
    bool IsTabReversed() override { return false; }
    const int32_t* GetMousePosition(int32_t* buffer) override { return buffer; }
    void Update(float) override {}
};

// Distance in bytes from the start of an object to one of its parts. Converting to void pointers
// keeps the address as it is, so the caller must convert to the wanted base class first; otherwise
// the result would be 0 for whatever part was meant.
ptrdiff_t Offset(const void* part, const void* object)
{
    return static_cast<const char*>(part) - static_cast<const char*>(object);
}

} // namespace

// Service parts are handed round as pointers into the middle of an object, so both their position
// and the way back to the owner are fixed here.
TEST(PluginContracts, ServicePartsFollowTheObjectsOwnTable)
{
    SilentSound sound;
    // The sound's service part comes right after its table pointer.
    EXPECT_EQ(Offset(sound.ServicePart(), &sound), static_cast<ptrdiff_t>(sizeof(void*)));
    // The way back must subtract exactly what ServicePart added: one pointer size, 8 bytes on a
    // 64-bit build.
    EXPECT_EQ(ISound::FromServicePart(sound.ServicePart()), &sound);

    // The input begins with its event source, then the updater, then the
    // service part.
    LayoutInput input;
    // Measured through the interface pointer, because plug-in users hold an IInput and know
    // nothing of the class that implements it.
    IInput* object = &input;
    EXPECT_EQ(Offset(static_cast<EventSource<InputEvent>*>(object), object), 0);
    ptrdiff_t updater = Offset(object->UpdaterPart(), object);
    ptrdiff_t service = Offset(object->ServicePart(), object);
    // A lower bound and not an exact offset: the updater may not overlap the event source, but
    // padding between them is allowed. The next check then fixes the order of the two parts.
    EXPECT_GE(updater, static_cast<ptrdiff_t>(sizeof(EventSource<InputEvent>)));
    EXPECT_GT(service, updater);
    EXPECT_EQ(IInput::FromServicePart(object->ServicePart()), object);
}

// The silent sound is one shared object that stands in when no sound plug-in is loaded. It accepts
// null arguments to Init and reports success from its operations, so callers need no special case
// for missing sound.
TEST(PluginContracts, SilentSoundSucceedsAndLoadsNothing)
{
    ISound* sound = GetSilentSound();
    EXPECT_EQ(sound, GetSilentSound());
    EXPECT_TRUE(sound->Init(nullptr, nullptr, 16));
    // Loading yields 0 even though a file is named, and playing that same 0 in the next step still
    // succeeds.
    EXPECT_EQ(sound->LoadSound("data\\roll.wav", 0, 1), 0);
    EXPECT_TRUE(sound->Play(0, 0));
    EXPECT_TRUE(sound->PlayLooped(7));
    EXPECT_TRUE(sound->Stop(7));
    EXPECT_TRUE(sound->StopAll());
    EXPECT_TRUE(sound->SetFrequency(7, 44000));
    EXPECT_TRUE(sound->Shutdown());
}

// Pixel rectangles become fractions of the texture size. Horizontally 64 / 256 = 0.25 and (64 +
// 128) / 256 = 0.75; vertically 32 / 128 = 0.25 and (32 + 64) / 128 = 0.75.
TEST(PluginContracts, TextureRegionCoordinates)
{
    Texture texture{};
    texture.width = 256;
    texture.height = 128;
    TextureRegion region;
    region.texture = &texture;
    region.x = 64;
    region.y = 32;
    region.width = 128;
    region.height = 64;
    region.UpdateCoordinates();
    EXPECT_FLOAT_EQ(region.umin, 0.25f);
    EXPECT_FLOAT_EQ(region.umax, 0.75f);
    EXPECT_FLOAT_EQ(region.vmin, 0.25f);
    EXPECT_FLOAT_EQ(region.vmax, 0.75f);

    // Without a texture there is no size to divide by. The four coordinates must be reset to 0 and
    // not keep the 0.25 and 0.75 computed above.
    region.texture = nullptr;
    region.UpdateCoordinates();
    EXPECT_EQ(region.umin, 0.0f);
    EXPECT_EQ(region.umax, 0.0f);
    EXPECT_EQ(region.vmin, 0.0f);
    EXPECT_EQ(region.vmax, 0.0f);
}
