/*
 * Scales window geometry and decides the title bar's theme on every platform; on Windows it also
 * converts the command line to UTF-8, sets up a console and applies the theme. ApplySystemTheme
 * chains the registry read, the decision and the window attribute, and an unreadable value leaves
 * the window untouched.
 */
#include "win32_helpers.h"

ScaledGeometry ScaleToDpi(int x, int y, int width, int height, unsigned dpi) {
    // Dividing by 96.0 keeps the fraction: 144 DPI gives 1.5, so 1280 becomes 1920 and 11 becomes
    // 16.
    const double scale = dpi / 96.0;
    return {static_cast<int>(x * scale), static_cast<int>(y * scale),
            static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

std::optional<bool> UseDarkTitleBar(std::optional<unsigned long> appsUseLightTheme) {
    if (!appsUseLightTheme) {
        return std::nullopt;
    }
    return *appsUseLightTheme == 0;
}

#ifdef _WIN32
#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <shellapi.h>

std::string Utf16ToUtf8(const wchar_t* text, int length) {
    if (text == nullptr || length <= 0) {
        return {};
    }
    // WC_ERR_INVALID_CHARS rejects unpaired surrogates instead of replacing them.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                           nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    // The first call only measured. With an explicit length no terminator is counted, so the
    // string holds exactly the text's bytes.
    std::string out(static_cast<size_t>(needed), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(),
                                            needed, nullptr, nullptr);
    if (written != needed) {
        return {};
    }
    return out;
}

std::string Utf16ToUtf8(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    return Utf16ToUtf8(text, static_cast<int>(wcslen(text)));
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return {};
    }
    std::vector<std::string> args;
    // Index 0 is the program path. An argument that cannot be converted stays in the list as an
    // empty string, so the others keep their positions.
    for (int i = 1; i < argc; ++i) {
        args.push_back(Utf16ToUtf8(argv[i]));
    }
    // One block holds the array and its strings, all copied by now.
    LocalFree(argv);
    return args;
}

void SetUpConsole(void (*resyncEngine)()) {
    // Fails if the process already has a console; the streams then stay as they are.
    if (AllocConsole() == 0) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    // Comes last, when the C streams have already been redirected.
    if (resyncEngine != nullptr) {
        resyncEngine();
    }
}

std::optional<unsigned long> ReadAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail, so it counts as unreadable.
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void ApplySystemTheme(HWND window) {
    const std::optional<bool> dark = UseDarkTitleBar(ReadAppsUseLightTheme());
    if (!dark) {
        return;
    }
    // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size. The
    // light theme sets FALSE explicitly.
    const BOOL enable = *dark ? TRUE : FALSE;
    constexpr DWORD immersiveDarkMode = 20;
    DwmSetWindowAttribute(window, immersiveDarkMode, &enable, sizeof(enable));
}
#endif
