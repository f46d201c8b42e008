#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QtGlobal>

class QApplication;
class QIcon;
class QPushButton;

// The dark green-on-black theme: colour constants for every screen, and the
// palette and style sheet applied to the application.
namespace Theme {

// Scheme
inline constexpr QRgb primary = 0xFF00FF00; // the terminal green; the main action
inline constexpr QRgb onPrimary = 0xFF000000;
inline constexpr QRgb secondary = 0xFF00BCD4; // cyan
inline constexpr QRgb onSecondary = 0xFF000000;
inline constexpr QRgb error = 0xFFF44336; // red
inline constexpr QRgb onError = 0xFF000000;
inline constexpr QRgb surface = 0xFF2D2D2D; // app bar, dialogs, cards
inline constexpr QRgb onSurface = 0xFFFFFFFF;
inline constexpr QRgb background = 0xFF121212;
inline constexpr QRgb onBackground = 0xFFFFFFFF;
inline constexpr QRgb screenBackground = 0xFF1E1E1E;

// Named colours of the Material palette
inline constexpr QRgb green = 0xFF4CAF50;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb blue = 0xFF2196F3;
inline constexpr QRgb cyan = 0xFF00BCD4;
inline constexpr QRgb grey = 0xFF9E9E9E;
inline constexpr QRgb purple = 0xFF9C27B0; // the assistant

// Derived
inline constexpr QRgb outline = 0x4D9E9E9E; // grey at 30 %
inline constexpr QRgb hint = 0x804CAF50;    // green at 50 %
inline constexpr QRgb snackBarBackground = 0xFF323232;
inline constexpr QRgb disabledText = 0x61FFFFFF; // white at 38 %
inline constexpr QRgb scrollArrow = 0x99FFFFFF;  // white at 60 %
// Ordinary (neutral) buttons: a lighter surface, white text.
inline constexpr QRgb neutralButton = 0xFF3A3A3A;
inline constexpr QRgb neutralButtonHover = 0xFF474747;
inline constexpr QRgb neutralButtonPressed = 0xFF303030;

// Text sizes in logical pixels
inline constexpr int bodyLarge = 14;
inline constexpr int bodyMedium = 13;
inline constexpr int dialogTitle = 18;

inline QColor color(QRgb argb) {
    return QColor::fromRgba(argb);
}

// What a push button's colours say. A raised button is the main action
// (filled green) on the app's own screens and an ordinary one (neutral) inside
// a QDialog, Qt's own dialogs included; a role set on the button holds
// anywhere.
enum class ButtonRole { Main, Assistant, Neutral };
// Sets the role (the button's "buttonRole" property) and restyles it.
void setButtonRole(QPushButton* button, ButtonRole role);

// The dark palette built from the scheme.
QPalette palette();
// Style sheet with the form, button, dialog and card settings. Cards are
// QFrames with the object name "card"; dialog titles are QLabels named
// "dialogTitle"; icon buttons are QToolButtons; text buttons are
// QPushButtons with the property flat=true; button roles as above.
QString styleSheet();
// The program's icon, for its windows; the start sets it once the window is up.
QIcon windowIcon();
// Installs fonts, style, palette and style sheet on the application.
void apply(QApplication& app);

} // namespace Theme
