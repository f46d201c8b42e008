#pragma once

#include <QFont>
#include <QStringList>

// The fonts the screens draw with: the bundled terminal and icon fonts and
// the CJK fallback for Chinese text.
namespace Fonts {

// The terminal family as the screens request it by name.
inline constexpr char terminalFamily[] = "JetBrainsMono";
inline constexpr char cjkFamily[] = "WenQuanYi Micro Hei";
inline constexpr char iconFamily[] = "Material Icons";

// Registers the fonts bundled in the library's resources (in a build without
// them, finds the installed families instead); safe to call more than once.
// Needs a QGuiApplication.
void registerBundledFonts();

// The terminal family followed by the CJK fallback, for QFont::setFamilies.
QStringList terminalFamilies();
// The terminal font with the CJK fallback at a pixel size.
QFont terminalFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Fonts
