// The convenience layer over the fixed contracts: typed console variables,
// regions, the canvas, named states, the chosen step, the plug-in folders.
#include "framework/Canvas.h"
#include "framework/PluginFolders.h"
#include "framework/State.h"
#include "framework/StateMachine.h"
#include "framework/TypedVariable.h"
#include "framework/plugins/Texture.h"
#include "platform/SteppedClock.h"
#include "support/RecordingRenderer.h"
#include "support/ScriptedApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

struct IntCase {
    const char* text;
    int expected;
};

TEST(TypedVariableTest, NumbersReadTheConsoleTextWithDefaultAndRange)
{
    // Blanks around a number and a leading plus are accepted, and a number outside the range is
    // moved to its nearer end. Text that is not wholly a decimal number, or is too large for an
    // int, gives the default 200.
    const IntCase cases[] = {
        {"42", 42},  {" 7 ", 7},  {"+5", 5},     {"-20", 0},  {"5000", 1000}, {"abc", 200},
        {"12abc", 200}, {"", 200}, {"   ", 200}, {"0x10", 200}, {"99999999999999", 200},
    };
    for (const IntCase& c : cases) {
        VariableRegistry registry;
        // The limits 1000 and 0 must act as the range 0 to 1000.
        varnek::TypedVariable<int> speed(registry, "speed", 200, 1000, 0); // a range given backwards
        registry.Set("speed", c.text);
        EXPECT_EQ(speed.Get(), c.expected) << "\"" << c.text << "\"";
        // Limiting happens on reading only: after "5000" Get gives 1000, but the registry still
        // holds "5000".
        EXPECT_EQ(*registry.Get("speed"), c.text) << "reading changed the console's text";
    }
    VariableRegistry registry;
    varnek::TypedVariable<float> scale(registry, "scale", 1.5f, 0.5f, 4.0f);
    // Infinity is refused as no number and gives the default, unlike the finite 1e9 below, which
    // is cut to the upper limit 4.
    for (const char* text : {"nan", "inf", "-inf", "1.2.3"}) {
        registry.Set("scale", text);
        EXPECT_EQ(scale.Get(), 1.5f) << text;
    }
    registry.Set("scale", "2.25");
    EXPECT_EQ(scale.Get(), 2.25f);
    registry.Set("scale", "1e9");
    EXPECT_EQ(scale.Get(), 4.0f);
}

TEST(TypedVariableTest, BooleansAndStringsAndWhatCreationKeeps)
{
    VariableRegistry registry;
    registry.Set("sound", "off"); // read before the variable is declared: kept
    // The default true must not replace the "off" that is already there.
    varnek::TypedVariable<bool> sound(registry, "sound", true);
    EXPECT_FALSE(sound.Get());
    for (const char* text : {"1", "true", "On", "YES"}) {
        registry.Set("sound", text);
        EXPECT_TRUE(sound.Get()) << text;
    }
    for (const char* text : {"0", "FALSE", "off", "no"}) {
        registry.Set("sound", text);
        EXPECT_FALSE(sound.Get()) << text;
    }
    // The last valid text was "no", so true can only come from the default, not from a remembered
    // value.
    registry.Set("sound", "2");
    EXPECT_TRUE(sound.Get()) << "a text that is no boolean gives the default";

    varnek::TypedVariable<std::string> name(registry, "name", "player");
    // With no earlier text, creating the variable writes its default into the registry.
    EXPECT_EQ(*registry.Get("name"), "player");
    registry.Set("name", " two words ");
    // Strings keep their blanks, where numbers have them stripped.
    EXPECT_EQ(name.Get(), " two words ");

    varnek::TypedVariable<int> level(registry, "level", 3, 1, 9);
    EXPECT_EQ(*registry.Get("level"), "3");
    // Set limits the value before storing it, so here the registry itself holds 9, not 12.
    level.Set(12);
    EXPECT_EQ(*registry.Get("level"), "9");
    varnek::TypedVariable<float> ratio(registry, "ratio", 0.25f, 0.0f, 1.0f);
    ratio.Set(0.75f);
    EXPECT_EQ(*registry.Get("ratio"), "0.75");
}

TEST(CanvasTest, RegionsAreReadyToDrawAndCallsCarryTheContractsValues)
{
    Texture texture{};
    texture.width = 64;
    texture.height = 32;
    const TextureRegion whole = varnek::MakeRegion(&texture);
    EXPECT_EQ(whole.width, 64);
    EXPECT_EQ(whole.height, 32);
    EXPECT_EQ(whole.umax, 1.0f);
    EXPECT_EQ(whole.vmax, 1.0f);
    // Texture coordinates are fractions of the whole texture: across, 16/64 = 0.25 to (16 + 16)/64
    // = 0.5; down, 8/32 = 0.25 to (8 + 8)/32 = 0.5.
    const TextureRegion part = varnek::MakeRegion(&texture, 16, 8, 16, 8);
    EXPECT_EQ(part.umin, 0.25f);
    EXPECT_EQ(part.umax, 0.5f);
    EXPECT_EQ(part.vmin, 0.25f);
    EXPECT_EQ(part.vmax, 0.5f);
    const TextureRegion none = varnek::MakeRegion(nullptr);
    EXPECT_EQ(none.width, 0);

    RecordingRenderer renderer;
    varnek::Canvas canvas(&renderer);
    canvas.SetBackground(0xFF102030);
    canvas.FillRect(1, 2, 3, 4, 0x80FFFFFF);
    // The view covers 5 of the 8 characters and has no terminator at its end, so the canvas must
    // pass on exactly "score" and not read further.
    canvas.DrawText(reinterpret_cast<IFont*>(&texture), 5, 6, std::string_view("score 10", 5), 0xFF00FF00);
    canvas.DrawSprite(7, 8, part);
    canvas.DrawSprite(7, 8, none); // no texture: nothing drawn
    ASSERT_EQ(renderer.Of(RecordingRenderer::Op::State).size(), 1u);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::State)[0].value, kRenderStateBackground);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::State)[0].stateValue, 0xFF102030u);
    ASSERT_EQ(renderer.Of(RecordingRenderer::Op::FillRect).size(), 1u);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::FillRect)[0].h, 4);
    ASSERT_EQ(renderer.Of(RecordingRenderer::Op::Text).size(), 1u);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::Text)[0].text, "score");
    ASSERT_EQ(renderer.Of(RecordingRenderer::Op::Sprite).size(), 1u);
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::Sprite)[0].w, 16); // the region's own size
    // No colour was given to DrawSprite, so white is filled in.
    EXPECT_EQ(renderer.Of(RecordingRenderer::Op::Sprite)[0].colour, varnek::kWhite);

    varnek::Canvas nowhere(nullptr);
    nowhere.FillRect(0, 0, 1, 1, 0xFFFFFFFF); // does nothing, and does not crash
    // Without a renderer there is no size to ask for, and the answer is 0.
    EXPECT_EQ(nowhere.Width(), 0);
}

// Two unrelated stack classes, needed to show that GetApp answers only for the class its state was
// written for.
struct Machine : StateMachine {};
struct OtherMachine : StateMachine {};

// Keeps what GetApp gives during Enter, which proves that the link to the stack is made before
// Enter is called.
struct Named : varnek::State<Named, Machine> {
    Machine* seenOnEnter = nullptr;
    void Enter() override { seenOnEnter = GetApp(); }
};
struct Stranger : varnek::State<Stranger, OtherMachine> {};

// Named sets no name itself; the registration supplies it.
varnek::StateRegistration<Named> s_named("TSConvenienceNamed");

TEST(NamedStateTest, RegistrationNamesTheStateAndCloneKeepsIt)
{
    GameState* made = GetClassRegistry()->Create("TSConvenienceNamed");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "TSConvenienceNamed");
    GameState* copy = made->Clone();
    EXPECT_EQ(copy->name, "TSConvenienceNamed");
    // Clone returns a base pointer, so the cast checks that the copy has the full type.
    EXPECT_NE(dynamic_cast<Named*>(copy), nullptr);
    // The copy is never pushed, so the test has to delete it; the original passes to the machine
    // below.
    delete copy;

    Named* named = static_cast<Named*>(made);
    EXPECT_EQ(named->GetApp(), nullptr) << "no application before the push";
    Machine machine;
    machine.PushState(made); // the machine owns it now
    EXPECT_EQ(named->seenOnEnter, &machine);
    auto* stranger = new Stranger;
    machine.PushState(stranger);
    // The state is on a Machine but expects an OtherMachine, so it gets null instead of a pointer
    // of the wrong type.
    EXPECT_EQ(stranger->GetApp(), nullptr) << "a stack of another class is no application of the state's";
}

struct StepApp : ScriptedApp<StepApp> {};

TEST(StepLengthTest, TheProgramChoosesTheFixedStep)
{
    // No fixture looks after the clock here, so the test switches it on before the application is
    // made and off again at the end.
    EnableSteppedClock(true);
    SetSteppedClockSeconds(10.0);
    StepApp app;
    EXPECT_EQ(app.GetStepLength(), 0.05f);
    app.SetStepLength(5.0f);
    // The step is held between 0.001 and 1 second, whatever is asked for.
    EXPECT_EQ(app.GetStepLength(), 1.0f);
    app.SetStepLength(0.0f);
    EXPECT_EQ(app.GetStepLength(), 0.001f);
    // NaN compares false with both limits, so a plain range check would let it through; the step
    // must still be 0.001.
    app.SetStepLength(std::nanf(""));
    EXPECT_EQ(app.GetStepLength(), 0.001f);
    app.SetStepLength(0.02f);
    ASSERT_TRUE(app.CreateMainWindow(varnek::WindowStyleBits(0x10000000), 64, 48, "step test", 0, 0, 0));
    app.script = [](StepApp& a) {
        if (a.passes == 1)
            AdvanceSteppedClock(0.105); // five steps of 0.02 s, 0.005 s left
        else
            a.RequestQuit(0);
    };
    EXPECT_EQ(app.Run(), 0);
    // The remaining 0.005 s is less than a step and must not produce a sixth tick.
    EXPECT_EQ(app.ticks, 5);
    EnableSteppedClock(false);
}

TEST(PluginFoldersTest, TheProgramsFolderThenTheLibrarysPluginFolder)
{
    const std::string installed = varnek::InstalledPluginFolder();
    // The last 7 characters are cut off below, so the path must be longer than that, or the
    // subtraction would wrap around.
    ASSERT_GE(installed.size(), 8u);
    EXPECT_EQ(installed.substr(installed.size() - 7), "varnek/");
    // The folder is the one the framework's library was loaded from.
#ifdef _WIN32
    const char* library = "varnek.dll";
#else
    const char* library = "libvarnek.so.0";
#endif
    // Removing "varnek/" leaves the folder of the library, still with its closing slash, so the
    // file name can be appended directly.
    EXPECT_TRUE(std::filesystem::exists(installed.substr(0, installed.size() - 7) + library)) << installed;
    // The tests lie in a folder of their own: that comes first, the
    // library's plug-in folder after it.
    const std::vector<std::string> folders = varnek::DefaultPluginFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_NE(folders.front(), installed);
    // Finding the test program itself proves that the first folder is the program's; its name has
    // an ending on Windows only.
    EXPECT_TRUE(std::filesystem::exists(folders.front() + "test-framework") ||
                std::filesystem::exists(folders.front() + "test-framework.exe"))
        << folders.front();
    EXPECT_EQ(folders.back(), installed);
}

} // namespace
