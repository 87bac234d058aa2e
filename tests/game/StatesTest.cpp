/*
 * Runs the game's states without the application: a test enters a state, feeds it pressed keys
 * through FakeServices or input records through the GUI root, and compares what comes out. A state
 * does not switch to another state itself here; it posts a request on the global queue, and
 * RequestLog turns the requests into strings such as "Change:GSGame" that Take() hands over in
 * order. The queue, the GUI root, the clipboard, the key bindings and the service table outlive a
 * single test. That is why the chooser and settings tests finish by calling Exit(), detaching
 * their listeners and flushing the root.
 */
#include "GameFakes.h"

#include "framework/CEventQueue.h"
#include "framework/ClassRegistry.h"
#include "framework/VariableRegistry.h"
#include "framework/plugins/KeyCodes.h"
#include "game/states/GSChooseNumber.h"
#include "game/states/GSGame.h"
#include "game/states/GSMenu.h"
#include "game/states/GSSettings.h"
#include "game/player/KeyBindings.h"
#include "gui/Button.h"
#include "gui/Edit.h"
#include "gui/GuiRoot.h"
#include "gui/Slider.h"
#include "platform/Win32Clipboard.h"
#include "platform/Win32Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Collects the state requests the game posts on the global queue.
class RequestLog : public IListener<Event> {
public:
    RequestLog()
    {
        // The names are registered before listening starts, so FindEvent() in OnEvent() has an
        // "App.ShutDown" id to compare with.
        CEventQueue* queue = GetGlobalQueue();
        for (const char* name : {"App.ChangeState", "App.ShutDown"})
            queue->RegisterEvent(name);
        queue->AddListener(this);
        queue->Dispatch();
    }
    ~RequestLog() override
    {
        // The queue holds a pointer to this log, which lives on a test's stack, so it has to be
        // taken off before the object goes away.
        GetGlobalQueue()->RemoveListener(this);
        GetGlobalQueue()->Dispatch();
    }
    bool OnEvent(const Event* event) override
    {
        // Everything that is not App.ShutDown is labelled "Change", so an id added to the
        // constructor's list would need a label of its own here. The event's text follows the
        // colon; a shutdown without text reads "ShutDown:".
        std::string name = event->id == GetGlobalQueue()->FindEvent("App.ShutDown") ? "ShutDown" : "Change";
        requests.push_back(name + ":" + event->text);
        return false;
    }
    std::vector<std::string> Take()
    {
        // Posted requests wait on the queue until it is dispatched, and only then does OnEvent()
        // fill the list. The swap leaves the list empty, so a second Take() returns just what was
        // posted since the first.
        GetGlobalQueue()->Dispatch();
        std::vector<std::string> taken;
        taken.swap(requests);
        return taken;
    }
    std::vector<std::string> requests;
};

} // namespace

TEST(GameStates, RegisteredByName)
{
    for (const char* name : {"GSChooseNumber", "GSGame", "GSMenu"}) {
        // Create() hands over a new object that the caller owns, hence the unique_ptr.
        std::unique_ptr<GameState> state(GetClassRegistry()->Create(name));
        EXPECT_NE(state, nullptr) << name;
    }
    std::unique_ptr<GameState> menu(GetClassRegistry()->Create("GSMenu"));
    // The registry key and the state's own name differ in case. A name passed to the constructor
    // is kept as it is, even an empty one.
    EXPECT_EQ(menu->name, "GSMENU");
    EXPECT_EQ(GSMenu("").name, "");
}

TEST(GameStates, MenuKeysPostRequestsInOrder)
{
    FakeServices fakes;
    RequestLog log;
    GSMenu menu;
    menu.Enter();
    // Both keys count as pressed in the same update, and neither may swallow the other: two
    // requests are expected, the game's before the chooser's.
    fakes.input.pressed = {kKeyP, kKeyN};
    menu.Update(0.01f);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Change:GSGame", "Change:GSChooseNumber"}));
    // Assigning a new set drops P and N; left in, they would post their requests again beside the
    // shutdown.
    fakes.input.pressed = {kKeyEscape};
    menu.Update(0.01f);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"ShutDown:"}));
}

TEST(GameStates, MenuTitleSlidesInOverTwoSeconds)
{
    FakeServices fakes;
    GSMenu menu;
    menu.Enter();
    EXPECT_FLOAT_EQ(menu.TitleSlide().Value(), 640);
    menu.Update(1);
    // The slide is not linear: halfway through, a straight line from 640 to 60 would be at 350.
    // The expected value matches 640 - 580 * sin(45 degrees) = 229.88.
    EXPECT_NEAR(menu.TitleSlide().Value(), 229.9, 0.1);
    // The total is now 2.5 seconds, past the end of the slide, so this also checks that the title
    // stops at 60 instead of overshooting.
    menu.Update(1.5f);
    EXPECT_FLOAT_EQ(menu.TitleSlide().Value(), 60);
}

TEST(GameStates, ChooserFieldAndConfirmedRoads)
{
    FakeServices fakes;
    RequestLog log;
    GSChooseNumber chooser;
    chooser.Enter();
    Edit* field = chooser.Field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetCaption(), "1");
    EXPECT_EQ(GuiRoot::Instance().GetActive(), field);

    struct Case {
        const char* caption;
        const char* request;
    };
    const Case cases[] = {
        {"1", "Change:GSGame( Road=1 )"}, {"12", "Change:GSGame( Road=12 )"}, {"", "Change:GSGame( Road=0 )"}};
    for (const Case& c : cases) {
        // The notification is built by hand and given straight to OnNotify(), so no key handling
        // of the field is involved. An empty caption still confirms and gives road 0.
        field->SetCaption(c.caption);
        GuiNotification confirmed;
        confirmed.code = 0x5001;
        confirmed.sender = field;
        EXPECT_FALSE(chooser.OnNotify(&confirmed));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{c.request}));
    }
    GuiNotification other;
    // Same sender, different code: the sender alone must not start a road.
    other.code = 0x5000;
    other.sender = field;
    chooser.OnNotify(&other);
    EXPECT_TRUE(log.Take().empty());

    fakes.input.pressed = {kKeyEscape};
    chooser.Update(0.01f);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Change:GSMenu"}));

    chooser.Exit();
    // The root is shared by the tests of this executable, so widgets left in it would show up in
    // the next one.
    GuiRoot::Instance().FlushDeleted();
    EXPECT_TRUE(GuiRoot::Instance().GetChildren().empty());
}

namespace {

// Puts text on the clipboard as CF_TEXT, with one extra byte for the terminating zero. The block
// is unlocked before it is handed over, and once SetClipboardData() succeeds it belongs to the
// system, so it is not freed here. A failed ASSERT_TRUE leaves only this helper; the calling test
// carries on with the old clipboard.
void PutClipboard(const std::string& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    EXPECT_NE(SetClipboardData(CF_TEXT, memory), nullptr);
    CloseClipboard();
}

} // namespace

TEST(GameStates, ChooserTakesOnlyWhatAPlayerCouldType)
{
    FakeServices fakes;
    RequestLog log;
    GuiRoot& root = GuiRoot::Instance();
    GSChooseNumber chooser;
    // Unlike the test above, this one covers the whole path: input goes through the root to the
    // field, and the field's notification comes back to the chooser as a listener.
    root.AddListener(&chooser);
    chooser.Enter();
    Edit* field = chooser.Field();
    ASSERT_NE(field, nullptr);
    // A character record has key 0 and carries the character in value; a key-down record carries
    // the key code in key and the modifiers in value.
    auto send = [&](int32_t kind, int key, int32_t value) {
        InputEvent record{kind, static_cast<int16_t>(key), 0, value};
        root.HandleInput(record);
    };
    auto confirm = [&] { send(kInputKeyDown, 28, 0); };

    // The preset is selected: the first digit typed replaces it.
    send(kInputCharacter, 0, '2');
    send(kInputCharacter, 0, '3');
    EXPECT_EQ(field->GetCaption(), "23");
    confirm();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Change:GSGame( Road=23 )"}));

    // A paste is refused whole unless it could have been typed there.
    for (const char* refused : {"-49", "456", "4a", "7\r\n", " 5"}) {
        // With "23" already in the field, "456" would make five characters and is refused, while
        // "45" below makes four and fits. The others each hold something that is not a digit.
        PutClipboard(refused);
        send(kInputKeyDown, 47, 1); // Ctrl+V
        EXPECT_EQ(field->GetCaption(), "23") << refused;
    }
    PutClipboard("45");
    send(kInputKeyDown, 47, 1);
    EXPECT_EQ(field->GetCaption(), "2345");

    // Text that reached the field another way starts no road.
    for (const char* caption : {"-49", "+7", "1e3", " 12"}) {
        // SetCaption() bypasses the typing filter, so the check has to happen on confirming. A
        // lenient conversion such as strtol would read "+7" as 7, "1e3" as 1 and " 12" as 12. The
        // refused text also stays in the field unchanged.
        field->SetCaption(caption);
        confirm();
        EXPECT_TRUE(log.Take().empty()) << caption;
        EXPECT_EQ(field->GetCaption(), caption);
    }

    chooser.Exit();
    // The chooser is a local object, so the root must drop its pointer before the test returns.
    root.RemoveListener(&chooser);
    root.FlushDeleted();
}

TEST(GameStates, PlayStateReadsTheRoadParameter)
{
    FakeServices fakes;
    struct Case {
        const char* value;
        int road;
    };
    // Text that is no number gives road 0, and a 0x prefix is read as hexadecimal, so "0x10" is
    // 16.
    for (const Case& c : {Case{"12", 12}, Case{"x", 0}, Case{"0x10", 16}}) {
        GSGame game;
        // The parameter has to be in place before Enter(), after which the road number is checked.
        game.parameters["Road"] = c.value;
        game.Enter();
        EXPECT_EQ(game.RoadNumber(), c.road) << c.value;
        // The target follows from the road: 12 gives 61, 0 gives 49 and 16 gives 65.
        EXPECT_EQ(game.Target(), static_cast<uint32_t>(c.road + 49));
        game.Exit();
    }
    // A missing parameter means road 1, unlike an unreadable one, which means road 0.
    GSGame plain;
    plain.Enter();
    EXPECT_EQ(plain.RoadNumber(), 1);
}

namespace {

// Hands the GUI's notifications to a state, as the application does.
class NotifyForwarder : public IListener<GuiNotification> {
public:
    explicit NotifyForwarder(GameState& state) : m_state(state) { GuiRoot::Instance().AddListener(this); }
    ~NotifyForwarder() override { GuiRoot::Instance().RemoveListener(this); }
    bool OnEvent(const GuiNotification* notification) override { return m_state.OnNotify(notification); }

private:
    // Not owned: the state must outlive the forwarder, so a test declares the state first.
    GameState& m_state;
};

} // namespace

// The settings screen answers the mouse (a click on the full-screen button)
// and the keys (Down walks the list, Left and Right move the volume, which
// is heard at once); a key button waits one update, then binds the next key
// pressed, F3 excepted. Everything lands in the console variables.
TEST(GameStates, SettingsScreenByMouseAndKeys)
{
    FakeServices fakes;
    VariableRegistry variables;
    // The service table keeps a raw pointer to this local registry, so it is set back to null at
    // the end of the test.
    GetGameServices().variables = &variables;
    ResetKeyBindings();
    RequestLog log;
    GuiRoot& root = GuiRoot::Instance();
    GSSettings settings;
    NotifyForwarder forwarder(settings);
    settings.Enter();
    ASSERT_EQ(settings.Controls().size(), 7u);
    EXPECT_EQ(root.GetActive(), settings.VolumeSlider());

    // Mouse: press and release the left button over the full-screen button.
    const POINT at = settings.FullScreenButton()->GetPosition();
    for (int32_t buttons : {0, 1, 0}) {
        // The records mean hover, press and release at one spot, 10 pixels down and 20 across from
        // the button's corner. InputEvent takes y before x.
        InputEvent record{kInputPointerMoved, static_cast<int16_t>(at.y + 10), static_cast<int16_t>(at.x + 20),
                          buttons};
        root.HandleInput(record);
    }
    ASSERT_NE(variables.Get("fullscreen"), nullptr);
    EXPECT_EQ(*variables.Get("fullscreen"), "1");
    EXPECT_EQ(settings.FullScreenButton()->GetCaption(), "FULL SCREEN: ON");

    // Keys: the volume slider first.
    root.SetActive(settings.VolumeSlider());
    fakes.input.pressed = {kKeyLeft};
    settings.Update(0.05f);
    EXPECT_EQ(*variables.Get("volume"), "95");
    EXPECT_EQ(fakes.sound.Count("Play"), 1);
    // One update handles one press of Down, so reaching the Left key's button from the volume
    // slider takes two updates.
    fakes.input.pressed = {kKeyDown};
    settings.Update(0.05f);
    fakes.input.pressed = {kKeyDown};
    settings.Update(0.05f);
    EXPECT_EQ(root.GetActive(), settings.KeyButton(GameAction::Left));
    fakes.input.pressed.clear();

    // Enter on the Left key's button; the press that chose it binds nothing.
    InputEvent enter{kInputKeyDown, kKeyEnter, 0, 0};
    root.HandleInput(enter);
    ASSERT_TRUE(settings.IsWaitingForKey());
    // Enter reached the button as an input record, and the polled input now reports the same
    // press. Without the one-update wait, Enter itself would become the Left key.
    fakes.input.pressed = {kKeyEnter};
    settings.Update(0.05f);
    // F3 is refused but does not cancel the wait, so the next key can still be bound.
    fakes.input.pressed = {kKeyF3};
    settings.Update(0.05f);
    EXPECT_TRUE(settings.IsWaitingForKey());
    fakes.input.pressed = {kKeyA};
    settings.Update(0.05f);
    EXPECT_FALSE(settings.IsWaitingForKey());
    EXPECT_EQ(BoundKey(GameAction::Left), kKeyA);
    // The variable holds the key code as decimal text, while the button's caption shows the key's
    // name.
    EXPECT_EQ(*variables.Get("key_left"), "30");
    EXPECT_EQ(settings.KeyButton(GameAction::Left)->GetCaption(), "LEFT KEY: A");
    EXPECT_TRUE(log.Take().empty());

    settings.Exit();
    root.FlushDeleted();
    // The bindings are global too; without this reset, A would stay bound to Left in later tests.
    ResetKeyBindings();
    GetGameServices().variables = nullptr;
}
