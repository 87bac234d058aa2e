// The application's plug-in slots and console: switching the renderer, sound
// and input libraries, the console's lines, keys and drawing, screenshots and
// the plug-ins' part of the shutdown.
#include "framework/VarnekApp.h"

#include "framework/IEnvironment.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/SilentSound.h"
#include "imaging/DataPath.h"
#include "platform/Win32Gdi.h"

#include <cstdarg>
#include <cstdio>

void VarnekApp::CreateConsole() {}

void VarnekApp::DestroyConsole() {}

IRenderer* VarnekApp::SwitchRenderer(const char* path)
{
    ConsolePrint("SwitchRenderer %s", path != nullptr ? path : "(null)");
    if (m_renderer != nullptr)
        m_renderer->Shutdown();
    m_renderer = nullptr;
    m_consoleFont = nullptr;
    GetEnvironment()->RemoveService("Renderer");
    if (m_window != nullptr)
        InvalidateRect(m_window, nullptr, FALSE);
    AppEvent switched{kAppRendererSwitched, 0, 0, std::string()};
    m_appEvents.Dispatch(&switched);
    return nullptr;
}

ISound* VarnekApp::SwitchSound(const char* path)
{
    ConsolePrint("SwitchSound %s", path != nullptr ? path : "(null)");
    GetEnvironment()->RemoveService("Sound");
    if (m_sound != nullptr)
        m_sound->Shutdown();
    m_sound = GetSilentSound();
    AppEvent switched{kAppSoundSwitched, 0, 0, std::string()};
    m_appEvents.Dispatch(&switched);
    return nullptr;
}

IInput* VarnekApp::SwitchInput(const char* path)
{
    ConsolePrint("SwitchInput %s", path != nullptr ? path : "(null)");
    GetEnvironment()->RemoveService("Input");
    if (m_input != nullptr)
        m_input->Shutdown();
    m_input = nullptr;
    return nullptr;
}

void VarnekApp::ConsolePrint(const char* format, ...)
{
    char line[3000];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
}

void VarnekApp::ToggleConsole()
{
    m_consoleOpen = !m_consoleOpen;
    if (m_consoleOpen) {
        if (m_input != nullptr)
            m_input->Shutdown();
        if (m_renderer == nullptr && m_window != nullptr)
            InvalidateRect(m_window, nullptr, FALSE);
    } else if (m_input != nullptr) {
        m_input->Init(GetEnvironment(), m_window);
    }
}

bool VarnekApp::OnConsoleCommand(const AppEvent* event)
{
    switch (event->kind) {
    case kAppRendererSwitched:
        if (m_renderer != nullptr) {
            WindowEvent size{kWindowSurfaceSize, m_renderer->GetWidth(), m_renderer->GetHeight(), 0};
            m_windowEvents.Dispatch(&size);
        }
        break;
    case kAppWindowResized: {
        WindowEvent changed{kWindowSizeChanged, 0, 0, 0};
        m_windowEvents.Dispatch(&changed);
        break;
    }
    case kAppConsoleLine:
        if (event->text == "quit")
            RequestQuit(0);
        break;
    default:
        break;
    }
    return false;
}

void VarnekApp::OnConsoleChar(WPARAM character)
{
    if (character == '\r') {
        AppEvent line{kAppConsoleLine, 0, 0, m_consoleInput};
        m_appEvents.Dispatch(&line);
        m_consoleInput.clear();
    } else if (character == '\b') {
        if (!m_consoleInput.empty())
            m_consoleInput.pop_back();
    } else if (character >= 32) {
        m_consoleInput += static_cast<char>(character);
    }
}

void VarnekApp::DrawConsole(IRenderer* renderer) {}

void VarnekApp::PaintConsoleWithGdi() {}

void VarnekApp::TakeScreenshotIfRequested()
{
    if (m_renderer == nullptr || m_input == nullptr || !m_input->WasKeyPressed(61))
        return;
    ++m_screenshotCounter;
    m_renderer->SaveScreenshot(DataPath("shot%d.tga", m_screenshotCounter));
}

void VarnekApp::ShutDownPlugins()
{
    IEnvironment* environment = GetEnvironment();
    if (m_renderer != nullptr) {
        m_renderer->Shutdown();
        environment->RemoveService("Renderer");
        m_renderer = nullptr;
    }
    if (m_sound != nullptr) {
        m_sound->Shutdown();
        environment->RemoveService("Sound");
        m_sound = nullptr;
    }
    if (m_input != nullptr) {
        m_input->Shutdown();
        environment->RemoveService("Input");
        m_input = nullptr;
    }
}

void VarnekApp::FreePluginLibraries() {}
