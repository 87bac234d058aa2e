// The input plug-in's events on SDL: an event watch, attached by Start and
// removed by Stop, reports keys, text, pointer and game controllers as SDL
// delivers the events. Controllers announced by the watch are opened at the
// next Poll, outside SDL's own event code.
#pragma once

#include "drivers/ctrldrv/InputEventSource.h"

#include <SDL.h>

#include <map>
#include <vector>

class SdlInputSource : public InputEventSource {
public:
    SdlInputSource() = default;
    ~SdlInputSource() override;

    bool Start(InputDriver* driver, HWND window) override;
    void Stop() override;
    void Poll(float seconds) override;
    size_t ControllerCount() const override { return m_controllers.size(); }

private:
    static int Watch(void* self, SDL_Event* event);
    void Handle(const SDL_Event& event);
    bool FromOurWindow(uint32_t windowId) const;
    void MovePointer(int windowX, int windowY, int32_t buttons);
    void HandleController(const SDL_Event& event);
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void CloseControllers();

    InputDriver* m_driver = nullptr;
    HWND m_window = nullptr;
    bool m_watching = false;
    int32_t m_buttons = 0;
    bool m_controllerSystem = false;
    std::map<SDL_JoystickID, SDL_GameController*> m_controllers;
    // Devices announced by the event watch, opened at the next Poll.
    std::vector<int> m_devicesToOpen;
};
