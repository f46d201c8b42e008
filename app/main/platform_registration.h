#pragma once

#include <QString>
#include <functional>
#include <vector>

// The platform facilities the app registers before it starts, one step each.
struct PlatformRegistration {
    QString facility;          // named in the console line on failure
    std::function<void()> run; // throws on failure

    // File-system locations, the preferences store, the link opener.
    static std::vector<PlatformRegistration> defaults();
    // Runs every step in order; a failing step reports one line through
    // `report` and the next step still runs. Returns the number of failures.
    static int runAll(const std::vector<PlatformRegistration>& steps,
                      const std::function<void(const QString&)>& report);
    // Writes one line to the console (stderr).
    static void printToConsole(const QString& line);
};
