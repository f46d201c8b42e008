// The sablo program: opens the main window, starts the UI engine with the app
// from data/app.so next to the program, and runs the event loop.

#include "engine/engine_project.h"
#include "host_window.h"
#include "termination_signals.h"

#include <QApplication>
#include <string>
#include <vector>

#ifndef _WIN32
int main(int argc, char** argv) {
    // Log-out, `systemctl stop`, `kill` and Ctrl+C end the session as a close
    // does, whenever they come: one that arrives while the toolkit, the window
    // or the app is still starting waits until the loop runs.
    TerminationSignals::installForProcess();

    // The arguments after the program path, before the toolkit takes its own.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    QApplication application(argc, argv);
    EngineProject project = EngineProject::forDataFolder("data");
    project.entrypointArguments = std::move(arguments);

    HostWindow window(project);
    if (!window.Open("Sablo", {10, 10}, {1280, 720})) {
        return 1;
    }
    window.SetQuitWhenClosed(true);
    TerminationSignals termination([&window](int) { window.RequestClose(); });
    return application.exec() == 0 ? 0 : 1;
}
#endif
