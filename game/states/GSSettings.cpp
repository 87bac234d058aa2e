/*
 * Shows the settings as a column of GUI controls and applies each change at once. Enter builds the
 * controls under the GUI root, Update polls the keys, and OnNotify passes clicks to Press. The
 * values live in the game's variables, not in this class, and captions are rebuilt from them and
 * from the key bindings. Choosing a key is a mode of its own: Press sets m_waiting, and until
 * Update clears it the other keys and all notifications are ignored. Exit must drop the control
 * pointers along with the controls.
 */
#include "game/states/GSSettings.h"

#include "framework/CEventQueue.h"
#include "framework/Events.h"
#include "framework/VariableRegistry.h"
#include "framework/VarnekApp.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
#include "game/GameApp.h"
#include "game/GameAssets.h"
#include "game/GameServices.h"
#include "gui/Button.h"
#include "gui/GuiRoot.h"
#include "gui/Slider.h"
#include "imaging/TextToInt64.h"
#include "platform/Win32Types.h"

#include <cstdio>

// The renderer button steps through these in order. The first entry is also the default and the
// fallback when another cannot be used, so reordering changes both.
const char* const kRendererLibraries[] = {"gfxdrv.dll", "glgfxdrv.dll"};
// Must match the list above: Press uses it as loop bound and modulus, so an entry beyond it would
// never be chosen.
const int kRendererLibraryCount = 2;

namespace {

constexpr int kVolumeStep = 5;
constexpr int kDefaultVolume = 100;

// Indexed by the value of GameAction, so the order here has to follow that enumeration.
const char* const kActionNames[kGameActionCount] = {"LEFT", "RIGHT", "SPACE"};

// A control of this screen: the arrow keys are the screen's (Up and Down
// walk the list in order, Left and Right set the volume), so the GUI's own
// arrow navigation does not see them.
template <class Base>
class ListControl : public Base {
public:
    using Base::Base;
    // Makes the copy a ListControl as well, so that it keeps the arrow filter.
    Component* Clone() const override { return new ListControl(*this); }
    bool HandleEvent(const GuiEvent& e) override
    {
        if (e.type == GE_KeyChar && (e.key == kKeyUp || e.key == kKeyDown || e.key == kKeyLeft || e.key == kKeyRight))
            return true;
        return Base::HandleEvent(e);
    }
};

// The fallback serves only when the registry or the variable is missing; a variable set to an
// empty text comes back empty.
std::string Variable(const char* name, const char* otherwise)
{
    if (VariableRegistry* variables = GameVariables())
        if (const std::string* value = variables->Get(name))
            return *value;
    return otherwise;
}

void SetVariable(const char* name, const std::string& value)
{
    if (VariableRegistry* variables = GameVariables())
        variables->Set(name, value);
}

// Limited to 0 to 100 while still 64 bits wide, so a huge number cannot wrap when narrowed: "250"
// gives 100 and "-5" gives 0.
int Volume()
{
    int64_t volume = TextToInt64(Variable("volume", "100").c_str(), 10);
    return volume < 0 ? 0 : (volume > 100 ? 100 : static_cast<int>(volume));
}

// Keeps the new volume and lets it be heard at once.
void ChangeVolume(int volume)
{
    SetVariable("volume", std::to_string(volume));
    if (ISound* sound = GetGameServices().sound)
        sound->Play(GetGameAssets().coinSound, 0);
}

} // namespace

GameState* GSSettings::Clone()
{
    GSSettings* copy = new GSSettings;
    copy->parameters = parameters;
    return copy;
}

void GSSettings::Enter()
{
    GuiRoot& root = GuiRoot::Instance();
    IFont* font = GetGameAssets().smallFont;
    // The order of these calls is the order in which Up and Down walk the controls, since
    // MoveFocus steps through m_controls.
    auto add = [&](Component* control) {
        root.AddChild(control);
        control->SetFont(font);
        control->SetFlags(CF_TabStop, CF_TabStop);
        m_controls.push_back(control);
    };
    m_volume = new ListControl<Slider>(260, 112, 240, 20, SS_Horizontal, 1);
    add(m_volume);
    m_volume->SetRange(100, 20);
    // Starting from the stored volume keeps the comparison in Update from seeing a change, and so
    // from playing the sound, when the screen opens.
    m_volume->SetValue(Volume());
    int y = 150;
    m_fullScreen = new ListControl<Button>(60, y, 440, 30, 2, 0);
    add(m_fullScreen);
    for (int i = 0; i < kGameActionCount; ++i) {
        y += 40;
        // The ids run on from 3, giving 3, 4 and 5 for three actions, with the rows at 190, 230
        // and 270. The renderer's id is a fixed 6, so a further action would need the later ids
        // moved.
        m_keyButtons[i] = new ListControl<Button>(60, y, 440, 30, 3 + i, 0);
        add(m_keyButtons[i]);
    }
    y += 40;
    m_renderer = new ListControl<Button>(60, y, 440, 30, 6, 0);
    add(m_renderer);
    y += 50;
    m_back = new ListControl<Button>(60, y, 440, 30, 7, 0);
    add(m_back);
    m_volume->Activate();
    UpdateCaptions();
}

void GSSettings::Exit()
{
    // The controls belong to the root, so every pointer to them held here is dropped right after.
    // The null tests in Update and UpdateCaptions rely on that.
    GuiRoot::Instance().DeleteChildren(false);
    m_controls.clear();
    m_volume = nullptr;
    m_fullScreen = m_renderer = m_back = nullptr;
    for (Button*& button : m_keyButtons)
        button = nullptr;
}

void GSSettings::UpdateCaptions()
{
    // One pointer stands for all the buttons: Enter creates them all before it asks for captions,
    // and Exit clears them together.
    if (m_fullScreen == nullptr)
        return;
    m_fullScreen->SetCaption(Variable("fullscreen", "0") == "1" ? "FULL SCREEN: ON" : "FULL SCREEN: OFF");
    for (int i = 0; i < kGameActionCount; ++i) {
        const GameAction action = static_cast<GameAction>(i);
        std::string caption = std::string(kActionNames[i]) + " KEY: ";
        caption += m_waiting && m_waitingFor == action ? "press the new key" : KeyName(BoundKey(action));
        m_keyButtons[i]->SetCaption(caption);
    }
    m_renderer->SetCaption("RENDERER: " + Variable("renderer", kRendererLibraries[0]));
    m_back->SetCaption("BACK");
}

// Wraps at both ends. With seven controls, Up from the first gives (0 - 1 + 7) % 7 = 6, the last,
// and Down from the last gives (6 + 1 + 7) % 7 = 0. Adding the count keeps the sum from going
// negative. If the active control is not in the list, the step is taken from the first.
void GSSettings::MoveFocus(int step)
{
    if (m_controls.empty())
        return;
    Component* active = GuiRoot::Instance().GetActive();
    int at = 0;
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (m_controls[i] == active)
            at = static_cast<int>(i);
    const int count = static_cast<int>(m_controls.size());
    m_controls[static_cast<size_t>((at + step + count) % count)]->Activate();
}

void GSSettings::Update(float)
{
    if (m_waiting) {
        // The first update after the button was pressed reads no keys, since the key that pressed
        // the button may still count as pressed and would be bound at once.
        if (!m_armed) {
            m_armed = true;
            return;
        }
        // Tested before the search below, so Backspace only cancels and can never be bound itself.
        if (GameKeyPressed(kKeyBackspace)) {
            m_waiting = false;
            UpdateCaptions();
            return;
        }
        // The lowest pressed code wins when several keys go down together. Escape is skipped too,
        // so it neither gets bound nor leaves the screen while waiting.
        for (int key = 1; key < 256; ++key) {
            // The framework's own keys (screenshot, console) stay theirs.
            if (key == kKeyF3 || key == kKeyF11 || key == kKeyEscape || !GameKeyPressed(key))
                continue;
            BindKey(m_waitingFor, key);
            if (VariableRegistry* variables = GameVariables())
                StoreKeyBindings(*variables);
            m_waiting = false;
            UpdateCaptions();
            break;
        }
        // Returns even when a key was just bound; otherwise a newly bound Up would also move the
        // focus in the same update.
        return;
    }
    if (GameKeyPressed(kKeyEscape)) {
        GetGlobalQueue()->Post("App.ChangeState", "GSMenu");
        return;
    }
    if (GameKeyPressed(kKeyUp))
        MoveFocus(-1);
    if (GameKeyPressed(kKeyDown))
        MoveFocus(1);
    if (m_volume != nullptr && GuiRoot::Instance().GetActive() == m_volume) {
        if (GameKeyPressed(kKeyLeft))
            m_volume->SetValue(m_volume->GetValue() - kVolumeStep);
        if (GameKeyPressed(kKeyRight))
            m_volume->SetValue(m_volume->GetValue() + kVolumeStep);
    }
    // OnNotify makes the same comparison. Whichever comes first stores the value, the other then
    // finds the two equal, and the sound plays once per change.
    if (m_volume != nullptr && m_volume->GetValue() != Volume())
        ChangeVolume(m_volume->GetValue());
    // The console may have changed a setting meanwhile.
    UpdateCaptions();
}

void GSSettings::Press(Component* sender)
{
    if (sender == m_back) {
        GetGlobalQueue()->Post("App.ChangeState", "GSMenu");
        return;
    }
    if (sender == m_fullScreen) {
        if (IRenderer* renderer = GetGameServices().renderer)
            renderer->ToggleFullscreen();
        // Anything other than "1" counts as off and becomes "1". The variable flips even when
        // there is no renderer to toggle.
        SetVariable("fullscreen", Variable("fullscreen", "0") == "1" ? "0" : "1");
    }
    for (int i = 0; i < kGameActionCount; ++i) {
        if (sender == m_keyButtons[i]) {
            m_waiting = true;
            m_armed = false;
            m_waitingFor = static_cast<GameAction>(i);
        }
    }
    if (sender == m_renderer) {
        const std::string current = Variable("renderer", kRendererLibraries[0]);
        // A name that is not in the list leaves this at 0, so the button then leads to the first
        // library.
        int next = 0;
        for (int i = 0; i < kRendererLibraryCount; ++i)
            if (current == kRendererLibraries[i])
                next = (i + 1) % kRendererLibraryCount;
        std::string library = kRendererLibraries[next];
        if (VarnekApp* app = GetGameServices().app) {
            AppEvent line{kAppConsoleLine, 0, 0, "SwitchRenderer " + library};
            // Dispatched rather than posted, because the test below reads the outcome of the
            // switch straight away.
            app->AppEvents().Dispatch(&line);
            // When the first library itself fails there is nothing left to fall back to, so no
            // second switch is tried.
            if (app->GetRenderer() == nullptr && library != kRendererLibraries[0]) {
                std::fprintf(stderr, "quorrel: the renderer %s cannot be used; back to %s\n", library.c_str(),
                             kRendererLibraries[0]);
                app->ConsolePrint("%s cannot be used; back to %s", library.c_str(), kRendererLibraries[0]);
                // The player's choice stays in the settings; the fallback
                // is for this run.
                if (auto* game = dynamic_cast<GameApp*>(app))
                    game->Settings().KeepForThisRunOnly("renderer", kRendererLibraries[0], library);
                // Changed before the second command is built, so that both the command and the
                // variable set at the end name the fallback.
                library = kRendererLibraries[0];
                AppEvent back{kAppConsoleLine, 0, 0, "SwitchRenderer " + library};
                app->AppEvents().Dispatch(&back);
            }
        }
        SetVariable("renderer", library);
    }
    UpdateCaptions();
}

bool GSSettings::OnNotify(const GuiNotification* notification)
{
    // While a new key is awaited, a key that also clicks the active button must not start another
    // action.
    if (notification == nullptr || m_waiting)
        return false;
    if (notification->code == BN_Clicked)
        Press(notification->sender);
    else if (notification->code == SN_ValueChanged && notification->sender == m_volume &&
             m_volume->GetValue() != Volume())
        ChangeVolume(m_volume->GetValue());
    return false;
}

void GSSettings::Render(IRenderer* renderer)
{
    if (!renderer)
        return;
    const GameAssets& assets = GetGameAssets();
    renderer->SetBlendMode(kBlendAlpha);
    auto text = [renderer](IFont* font, int x, int y, const std::string& line) {
        renderer->DrawText(font, x, y, &line, 0xFFFFFFFF, 0);
    };
    text(assets.bigFont, 60, 40, "SETTINGS");
    // The control the keys act on, marked at its left.
    Component* active = GuiRoot::Instance().GetActive();
    for (Component* control : m_controls)
        if (control == active) {
            const POINT at = control->GetPosition();
            // The mark is 16 high and centred on its control: (20 - 16) / 2 = 2 for the slider,
            // (30 - 16) / 2 = 7 for a button. It is 12 wide and starts 22 to the left, which
            // leaves a gap of 10.
            renderer->FillRect(at.x - 22, at.y + (control == m_volume ? 2 : 7), 12, 16, 0xFFFFD040, 0, 0, 0, 0);
        }
    text(assets.smallFont, 60, 114, "SOUND VOLUME");
    if (m_volume != nullptr)
        text(assets.smallFont, 510, 114, std::to_string(m_volume->GetValue()));
    if (m_waiting)
        text(assets.smallFont, 60, 420, "Press the new key (BACKSPACE keeps the old one).");
    else
        text(assets.smallFont, 60, 420, "UP/DOWN choose, ENTER presses, LEFT/RIGHT set the volume.");
    text(assets.smallFont, 60, 440, "A gamepad: D-pad and stick like the arrow keys, A like SPACE.");
}
