// Checks of the Windows-only host helpers, built with MinGW and run under Wine
// with known command-line arguments (see tests/runner/CMakeLists.txt).

#include "win32_helpers.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both counts are raised only by check(), and main() turns them into the summary and the exit
// code.
int passed = 0;
int failed = 0;

// A failure is printed and counted but does not stop the run, so one run reports all the failing
// checks.
void check(bool ok, const char* what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what);
    }
}

void checkUtf16ToUtf8() {
    check(Utf16ToUtf8(nullptr).empty(), "missing text gives empty");
    check(Utf16ToUtf8(L"").empty(), "empty text gives empty");
    check(Utf16ToUtf8(L"AV PEKSHA") == "AV PEKSHA", "ASCII unchanged");
    // Two UTF-16 units become six bytes, three for each character.
    check(Utf16ToUtf8(L"\u65e5\u672c") == "\xe6\x97\xa5\xe6\x9c\xac", "BMP text in UTF-8");
    // wchar_t has 16 bits on Windows, so U+1F600 takes the two units D83D and DE00, and the final
    // 0 ends the text.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    check(Utf16ToUtf8(pair) == "\xf0\x9f\x98\x80", "surrogate pair as one 4-byte character");
    // One bad unit empties the whole result: the valid letters around it are not kept either.
    const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
    check(Utf16ToUtf8(unpaired).empty(), "unpaired surrogate gives empty");
}

// Comparing whole vectors also checks the count and the order, so an empty last argument must not
// get lost.
void checkArguments(const std::vector<std::string>& expected) {
    const std::vector<std::string> args = CommandLineArgumentsUtf8();
    check(args == expected, "arguments after the program path, in UTF-8");
}

void checkScale() {
    const ScaledGeometry at150 = ScaleToDpi(10, 10, 1280, 720, 144);
    check(at150.x == 15 && at150.y == 15 && at150.width == 1920 && at150.height == 1080,
          "150 % gives 15,15 1920x1080");
    const ScaledGeometry at175 = ScaleToDpi(10, 10, 1280, 720, 168);
    // 10 * 168 / 96 is 17.5, cut to 17.
    check(at175.x == 17 && at175.width == 2240 && at175.height == 1260, "175 % truncates");
}

// Works on the current user's real registry value. The order matters: 0 and 1 are written first,
// then the value is deleted for the missing case and stays deleted.
void checkTheme() {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD dark = 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &dark, sizeof(dark));
    check(ReadAppsUseLightTheme() == 0ul, "reads 0");
    // An empty optional is equal to neither true nor false, so this also fails when nothing could
    // be read.
    check(UseDarkTitleBar(ReadAppsUseLightTheme()) == true, "0 means a dark title bar");
    DWORD light = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof(light));
    check(UseDarkTitleBar(ReadAppsUseLightTheme()) == false, "1 means a light title bar");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    check(!ReadAppsUseLightTheme().has_value(), "a missing value is not read");
    check(!UseDarkTitleBar(ReadAppsUseLightTheme()).has_value(), "missing value keeps the default");
}

} // namespace

int main() {
    checkUtf16ToUtf8();
    // The runner passes exactly these arguments.
    checkArguments({"plain", "two words", "\xe4\xb8\xad\xe6\x96\x87", ""});
    checkScale();
    checkTheme();
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code is how the caller learns of a failure.
    return failed == 0 ? 0 : 1;
}
