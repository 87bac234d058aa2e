// The application's plug-in slots and console: switching the renderer, sound
// and input libraries, the console's lines, keys and drawing, screenshots and
// the plug-ins' part of the shutdown.
#include "framework/VarnekApp.h"

#include "framework/AssetLoader.h"
#include "framework/Console.h"
#include "framework/IEnvironment.h"
#include "framework/Log.h"
#include "framework/MessagePath.h"
#include "framework/PluginName.h"
#include "framework/plugins/IFont.h"
#include "framework/plugins/IInput.h"
#include "framework/plugins/IRenderer.h"
#include "framework/plugins/ISound.h"
#include "framework/plugins/KeyCodes.h"
#include "framework/plugins/PluginKind.h"
#include "framework/plugins/SilentSound.h"
#include "imaging/DataPath.h"
#include "platform/Win32File.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Longest console input kept; the console is typed by a person.
const size_t kMaxConsoleInput = 1000;
const int kConsoleLineHeight = 14;
const int kConsoleInputY = 465;
const char kSwitchRendererCommand[] = "SwitchRenderer ";
const size_t kSwitchRendererLength = sizeof kSwitchRendererCommand - 1;
const int kScreenshotKey = kKeyF3;

const char* Printable(const char* path)
{
    return path != nullptr ? path : "(null)";
}

// The folder of the running program with its trailing separator; empty when
// the system does not say.
std::string ProgramFolder()
{
    char program[4096];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program)
        return std::string();
    std::string folder(program, length);
    const size_t separator = folder.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
}

// Whether name may be looked for at all; a refused name is reported on the
// console and in the log.
bool AcceptPluginName(VarnekApp& app, const char* operation, const char* name)
{
    const char* problem = PluginNameProblem(name);
    if (problem == nullptr)
        return true;
    const std::string shown = MessageLibraryName(name);
    app.ConsolePrint("%s: refused %.300s: %s", operation, shown.c_str(), problem);
    LogWarning("VarnekApp: %s refused %.300s: %s", operation, shown.c_str(), problem);
    return false;
}

// Loads the library name from the first plug-in folder that has it (and
// loads), never from anywhere else: the system's own search is not asked.
HMODULE LoadFromPluginFolders(const VarnekApp& app, const char* name, std::string* error)
{
    std::vector<std::string> folders = app.GetPluginFolders();
    if (folders.empty()) {
        const std::string own = ProgramFolder();
        if (own.empty()) {
            *error = "the program's folder is unknown";
            return nullptr;
        }
        folders.push_back(own);
    }
    for (const std::string& folder : folders) {
        HMODULE library = LoadLibraryA(PluginFileIn(folder, name).c_str());
        if (library != nullptr)
            return library;
        if (error->empty())
            *error = GetModuleLoadError();
    }
    return nullptr;
}

// Loads the plug-in library name and asks it for its plug-in object of the
// wanted kind (the service name it is registered as). On any failure the
// library is freed again, the console and the log say why and null is
// returned. The kind is asked before the object is taken: an object of
// another kind cannot be asked anything through the table of the wanted one.
template <class Plugin>
Plugin* LoadPlugin(VarnekApp& app, const char* operation, const char* wantedKind, const char* path, HMODULE* library)
{
    const std::string name = MessageLibraryName(path);
    std::string error;
    *library = LoadFromPluginFolders(app, path, &error);
    if (*library == nullptr) {
        app.ConsolePrint("%s: cannot load %s: %s", operation, name.c_str(), error.c_str());
        LogWarning("VarnekApp: %s cannot load %s: %s", operation, name.c_str(), error.c_str());
        return nullptr;
    }
    typedef Plugin* (*Entry)();
    auto entry = reinterpret_cast<Entry>(GetProcAddress(*library, "GetInterface"));
    auto kindEntry = reinterpret_cast<GetInterfaceKindEntry>(GetProcAddress(*library, "GetInterfaceKind"));
    const char* kind = entry != nullptr && kindEntry != nullptr ? kindEntry() : nullptr;
    Plugin* plugin = nullptr;
    if (entry == nullptr) {
        app.ConsolePrint("%s: %s has no plug-in (GetInterface)", operation, name.c_str());
        LogWarning("VarnekApp: %s %s has no plug-in (GetInterface)", operation, name.c_str());
    } else if (kind == nullptr) {
        app.ConsolePrint("%s: %s does not say what kind of plug-in it is (GetInterfaceKind)", operation, name.c_str());
        LogWarning("VarnekApp: %s %s does not say what kind of plug-in it is (GetInterfaceKind)", operation,
                   name.c_str());
    } else if (std::strcmp(kind, wantedKind) != 0) {
        // The answer is the library's text: show at most a name's worth of it.
        app.ConsolePrint("%s: %s is the wrong kind of plug-in: %.32s, not %s", operation, name.c_str(), kind,
                         wantedKind);
        LogWarning("VarnekApp: %s %s is the wrong kind of plug-in: %.32s, not %s", operation, name.c_str(), kind,
                   wantedKind);
    } else {
        plugin = entry();
        if (plugin == nullptr) {
            app.ConsolePrint("%s: %s has no plug-in (GetInterface)", operation, name.c_str());
            LogWarning("VarnekApp: %s %s has no plug-in (GetInterface)", operation, name.c_str());
        }
    }
    if (plugin == nullptr) {
        FreeLibrary(*library);
        *library = nullptr;
    }
    return plugin;
}

// Size of the file at path in bytes, -1 when it cannot be opened.
long long FileSizeOf(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE)
        return -1;
    return static_cast<long long>((static_cast<unsigned long long>(high) << 32) | low);
}

// Whether path can be opened for writing; creates it empty when it is missing.
bool CanOpenForWriting(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// A line typed into the console.
void HandleConsoleLine(VarnekApp& app, const std::string& line)
{
    if (line == "quit") {
        app.RequestQuit(0);
        return;
    }
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
        if (equals > 0) {
            std::string name = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            app.Variables().Set(name, value);
            app.ConsolePrint("%s set to %s", name.c_str(), value.c_str());
        }
        return;
    }
    if (line.compare(0, kSwitchRendererLength, kSwitchRendererCommand) == 0) {
        // The old renderer's surface size carries over to the new one.
        int width = app.GetRenderer() != nullptr ? app.GetRenderer()->GetWidth() : 640;
        int height = app.GetRenderer() != nullptr ? app.GetRenderer()->GetHeight() : 480;
        std::string path = line.substr(kSwitchRendererLength);
        IRenderer* renderer = app.SwitchRenderer(path.c_str());
        // Nobody else starts a renderer switched from the console.
        if (renderer != nullptr) {
            if (!renderer->Init(width, height, 16, app.GetWindow(), 0, GetEnvironment())) {
                app.ConsolePrint("SwitchRenderer: %s did not start", MessageLibraryName(path.c_str()).c_str());
                LogWarning("VarnekApp: SwitchRenderer %s did not start", MessageLibraryName(path.c_str()).c_str());
                app.SwitchRenderer(nullptr);
            } else {
                WindowEvent size{kWindowSurfaceSize, renderer->GetWidth(), renderer->GetHeight(), 0};
                app.WindowEvents().Dispatch(&size);
            }
        }
        return;
    }
    if (line.find("set") != std::string::npos) {
        for (const auto& variable : app.Variables().Variables())
            app.ConsolePrint("%s=%s", variable.first.c_str(), variable.second.c_str());
    }
}

} // namespace

void VarnekApp::CreateConsole()
{
    if (m_console == nullptr)
        m_console = new Console();
}

void VarnekApp::DestroyConsole()
{
    delete m_console;
    m_console = nullptr;
}

IRenderer* VarnekApp::SwitchRenderer(const char* path)
{
    ConsolePrint("SwitchRenderer %s", Printable(path));
    if (path != nullptr && !AcceptPluginName(*this, "SwitchRenderer", path))
        return nullptr;
    if (m_renderer != nullptr)
        m_renderer->Shutdown();
    m_renderer = nullptr;
    // The shut-down renderer freed the console font and the cursor's texture;
    // the console makes its font again, the cursor image is set again by
    // whoever set it, on the renderer switch's AppEvent.
    m_consoleFont = nullptr;
    m_cursorImage.texture = nullptr;
    m_cursorImage.UpdateCoordinates();
    GetEnvironment()->RemoveService("Renderer");
    if (m_rendererLibrary != nullptr) {
        FreeLibrary(m_rendererLibrary);
        m_rendererLibrary = nullptr;
    }
    if (path == nullptr) {
        if (m_window != nullptr)
            InvalidateRect(m_window, nullptr, FALSE);
    } else {
        m_renderer = LoadPlugin<IRenderer>(*this, "SwitchRenderer", kRendererPluginKind, path, &m_rendererLibrary);
        if (m_renderer != nullptr)
            GetEnvironment()->SetService("Renderer", m_renderer);
    }
    AppEvent switched{kAppRendererSwitched, 0, 0, std::string()};
    m_appEvents.Dispatch(&switched);
    return m_renderer;
}

ISound* VarnekApp::SwitchSound(const char* path)
{
    ConsolePrint("SwitchSound %s", Printable(path));
    if (path != nullptr && !AcceptPluginName(*this, "SwitchSound", path)) {
        if (m_sound == nullptr)
            m_sound = GetSilentSound();
        return nullptr;
    }
    GetEnvironment()->RemoveService("Sound");
    if (m_sound != nullptr)
        m_sound->Shutdown();
    m_sound = nullptr;
    if (m_soundLibrary != nullptr) {
        FreeLibrary(m_soundLibrary);
        m_soundLibrary = nullptr;
    }
    ISound* loaded = nullptr;
    if (path != nullptr) {
        loaded = LoadPlugin<ISound>(*this, "SwitchSound", kSoundPluginKind, path, &m_soundLibrary);
        if (loaded != nullptr)
            GetEnvironment()->SetService("Sound", loaded->ServicePart());
    } else if (m_window != nullptr) {
        InvalidateRect(m_window, nullptr, FALSE);
    }
    m_sound = loaded != nullptr ? loaded : GetSilentSound();
    AppEvent switched{kAppSoundSwitched, 0, 0, std::string()};
    m_appEvents.Dispatch(&switched);
    return loaded;
}

IInput* VarnekApp::SwitchInput(const char* path)
{
    ConsolePrint("SwitchInput %s", Printable(path));
    if (path != nullptr && !AcceptPluginName(*this, "SwitchInput", path))
        return nullptr;
    GetEnvironment()->RemoveService("Input");
    if (m_input != nullptr)
        m_input->Shutdown();
    m_input = nullptr;
    if (m_inputLibrary != nullptr) {
        FreeLibrary(m_inputLibrary);
        m_inputLibrary = nullptr;
    }
    if (path != nullptr) {
        m_input = LoadPlugin<IInput>(*this, "SwitchInput", kInputPluginKind, path, &m_inputLibrary);
        if (m_input != nullptr && !m_input->Init(GetEnvironment(), m_window)) {
            ConsolePrint("SwitchInput: %s did not start", MessageLibraryName(path).c_str());
            LogWarning("VarnekApp: SwitchInput %s did not start", MessageLibraryName(path).c_str());
            return SwitchInput(nullptr);
        }
    }
    if (m_input == nullptr)
        return nullptr;
    GetEnvironment()->SetService("Input", m_input->ServicePart());
    AppEvent switched{kAppInputSwitched, 0, 0, std::string()};
    m_appEvents.Dispatch(&switched);
    return m_input;
}

void VarnekApp::ConsolePrint(const char* format, ...)
{
    char line[3000];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CreateConsole();
    m_console->Print(line);
}

void VarnekApp::ToggleConsole()
{
    m_consoleOpen = !m_consoleOpen;
    if (m_consoleOpen) {
        // Keys then reach the window as characters.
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
        HandleConsoleLine(*this, event->text);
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
    } else if (character >= 32 && character <= 255 && m_consoleInput.size() < kMaxConsoleInput) {
        m_consoleInput += static_cast<char>(character);
    }
}

void VarnekApp::DrawConsole(IRenderer* renderer)
{
    if (renderer == nullptr || !m_consoleOpen)
        return;
    if (m_consoleFont == nullptr) {
        m_consoleFont = renderer->CreateDefaultFont();
        return;
    }
    renderer->SetBlendMode(kBlendAlpha);
    // The drawing surface keeps its size however large the window is.
    int y = renderer->GetHeight() - 30;
    if (m_console != nullptr) {
        const auto& lines = m_console->Lines();
        for (auto it = lines.rbegin(); it != lines.rend() && y >= -kConsoleLineHeight; ++it) {
            renderer->DrawText(m_consoleFont, 4, y, &*it, 0xFFFFFFFF, 0);
            y -= kConsoleLineHeight;
        }
    }
    std::string input = m_consoleInput + "_";
    renderer->DrawText(m_consoleFont, 4, kConsoleInputY, &input, 0xFFFFFFFF, 0);
}

void VarnekApp::PaintConsoleWithGdi()
{
    if (m_window == nullptr)
        return;
    HDC dc = GetDC(m_window);
    if (dc == nullptr)
        return;
    RECT client;
    GetClientRect(m_window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    int top = client.bottom - 30;
    if (m_console != nullptr) {
        const auto& lines = m_console->Lines();
        for (auto it = lines.rbegin(); it != lines.rend() && top >= -kConsoleLineHeight; ++it) {
            RECT row = {client.left, top, client.right, top + kConsoleLineHeight};
            DrawTextA(dc, it->c_str(), static_cast<int>(it->size()), &row, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
            top -= kConsoleLineHeight;
        }
    }
    std::string input = m_consoleInput + "_";
    RECT inputRow = {client.left, kConsoleInputY, client.right, kConsoleInputY + kConsoleLineHeight};
    DrawTextA(dc, input.c_str(), static_cast<int>(input.size()), &inputRow, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previousFont);
    ReleaseDC(m_window, dc);
}

void VarnekApp::TakeScreenshotIfRequested()
{
    if (m_renderer == nullptr || m_input == nullptr || !m_input->WasKeyPressed(kScreenshotKey))
        return;
    ++m_screenshotCounter;
    const std::string path = ScreenshotPath(m_screenshotCounter);
    if (path.empty()) {
        ConsolePrint("Screenshot: no path for shot%d.tga", m_screenshotCounter);
        return;
    }
    // The renderer reports a failed write only in the log: it failed when the
    // file could not be opened for writing beforehand or is empty or missing
    // afterwards.
    const bool existed = FileSizeOf(path.c_str()) >= 0;
    const bool writable = CanOpenForWriting(path.c_str());
    m_renderer->SaveScreenshot(path.c_str());
    const long long written = FileSizeOf(path.c_str());
    if (writable && written > 0)
        return;
    ConsolePrint("Screenshot: cannot write %s", MessagePath(path.c_str()).c_str());
    if (!existed && written == 0)
        DeleteFileA(path.c_str());
}

std::string VarnekApp::ScreenshotPath(int32_t number)
{
    // DataPath answers in a buffer that the renderer's own calls reuse.
    const char* path = DataPath("shot%d.tga", number);
    return path != nullptr ? std::string(path) : std::string();
}

void VarnekApp::ShutDownPlugins()
{
    IEnvironment* environment = GetEnvironment();
    if (m_renderer != nullptr) {
        m_renderer->Shutdown();
        environment->RemoveService("Renderer");
        m_renderer = nullptr;
        m_consoleFont = nullptr;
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
    // A plug-in library may have registered the asset loader: release it
    // while the libraries are still loaded, then free them.
    if (IService* service = environment->GetService("AssetLoader")) {
        static_cast<AssetLoader*>(service)->ReleaseAll();
        environment->RemoveService("AssetLoader");
    }
    FreePluginLibraries();
}

void VarnekApp::FreePluginLibraries()
{
    HMODULE* libraries[] = {&m_rendererLibrary, &m_soundLibrary, &m_inputLibrary};
    for (HMODULE* library : libraries) {
        if (*library != nullptr) {
            FreeLibrary(*library);
            *library = nullptr;
        }
    }
}
