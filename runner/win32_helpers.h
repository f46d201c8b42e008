#pragma once

// Helpers of the desktop host that need no Qt: the DPI arithmetic and the
// title-bar theme decision (portable), and on Windows the console, command
// line, UTF-16 conversion and dark title bar. The Windows part is compiled
// with MinGW in CI and its tests run under Wine.

#include <optional>
#include <string>
#include <vector>

struct ScaledGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Origin and size in logical pixels (96 per inch) scaled to the monitor's DPI,
// each product truncated toward zero.
ScaledGeometry ScaleToDpi(int x, int y, int width, int height, unsigned dpi);

// The title bar is dark while the system's apps use the dark theme
// ("AppsUseLightTheme" == 0); nullopt when the value could not be read, which
// leaves the system default.
std::optional<bool> UseDarkTitleBar(std::optional<unsigned long> appsUseLightTheme);

#ifdef _WIN32
#include <windows.h>

// A missing text, a text of zero length and one that is not valid UTF-16 give
// the empty string.
std::string Utf16ToUtf8(const wchar_t* text);
std::string Utf16ToUtf8(const wchar_t* text, int length);

// The program's arguments after the program path, each in UTF-8.
std::vector<std::string> CommandLineArgumentsUtf8();

// Opens a console and points the standard streams at it; `resyncEngine` lets
// the engine's own streams follow.
void SetUpConsole(void (*resyncEngine)());

// The "AppsUseLightTheme" value of the current user, if it can be read.
std::optional<unsigned long> ReadAppsUseLightTheme();

// Sets the immersive dark mode attribute from the current theme value.
void ApplySystemTheme(HWND window);
#endif
