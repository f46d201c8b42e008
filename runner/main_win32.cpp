// The Windows entry point of sablo: console, COM, the UTF-8 arguments and the
// dark title bar around the same window and engine as on every platform.

#ifdef _WIN32
#include "engine/engine.h"
#include "engine/engine_project.h"
#include "host_window.h"
#include "win32_helpers.h"

#include <QApplication>
#include <objbase.h>
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, wchar_t* /*commandLine*/,
                      int /*showCommand*/) {
    // Attach to the console of a parent process, or make one under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        SetUpConsole(&Engine::resyncOutputStreams);
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    int argc = 0;
    QApplication application(argc, nullptr);
    EngineProject project = EngineProject::forDataFolder("data");
    project.entrypointArguments = CommandLineArgumentsUtf8();

    int exitCode = 1;
    {
        HostWindow window(project);
        if (window.Open("Sablo", {10, 10}, {1280, 720})) {
            window.SetQuitWhenClosed(true);
            ApplySystemTheme(reinterpret_cast<HWND>(window.windowHandle()->winId()));
            exitCode = application.exec() == 0 ? 0 : 1;
        }
    }
    CoUninitialize();
    return exitCode;
}
#endif
