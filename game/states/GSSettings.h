// The settings screen, reached with O from the menu: a slider for the sound
// volume, buttons for full screen, for the keys of Left, Right and Space
// (press the button, then the new key) and for the renderer. Mouse and keys
// both work: Up and Down (or Tab) walk the controls, Enter or Space presses
// a button, Left and Right move the slider; BACK returns to the menu
// (Escape too, which also ends the program, as on the road chooser). While
// a new key is awaited Backspace keeps the old one; F3, F11 and Escape stay
// the framework's.
// Every change lands in the console variables, which the application
// writes to the settings file.
#pragma once

#include "framework/GameState.h"
#include "game/player/KeyBindings.h"

#include <string>
#include <vector>

class Button;
class Component;
class Slider;

class GSSettings : public GameState {
public:
    GSSettings() { name = "GSSettings"; }

    GameState* Clone() override;
    void Enter() override;
    void Exit() override;
    void Render(IRenderer* renderer) override;
    void Update(float seconds) override;
    bool OnNotify(const GuiNotification* notification) override;

    // The controls from top to bottom, for walking them with Up and Down.
    const std::vector<Component*>& Controls() const { return m_controls; }
    Slider* VolumeSlider() const { return m_volume; }
    Button* KeyButton(GameAction action) const { return m_keyButtons[static_cast<int>(action)]; }
    Button* FullScreenButton() const { return m_fullScreen; }
    Button* RendererButton() const { return m_renderer; }
    // The action whose new key is awaited, when one is.
    bool IsWaitingForKey() const { return m_waiting; }

private:
    void UpdateCaptions();
    void MoveFocus(int step);
    void Press(Component* sender);

    std::vector<Component*> m_controls;
    Slider* m_volume = nullptr;
    Button* m_fullScreen = nullptr;
    Button* m_keyButtons[kGameActionCount] = {};
    Button* m_renderer = nullptr;
    Button* m_back = nullptr;
    bool m_waiting = false;
    // The press that chose the button is not taken as the new key.
    bool m_armed = false;
    GameAction m_waitingFor = GameAction::Left;
};

// The renderer libraries the renderer button cycles through.
extern const char* const kRendererLibraries[];
extern const int kRendererLibraryCount;
