/*
 * Turns the colour constants into a palette and a style sheet and puts both on the application,
 * together with its fonts, style and arrow images. The palette hands colours to Qt as QColor
 * values, while the sheet is a text template whose @name@ places are filled with the same
 * constants written as CSS, so a changed constant reaches both. apply() sets everything up in an
 * order that matters, since the sheet names arrow images and the application font needs registered
 * fonts. After that, a button changes its look through a property that the sheet's selectors
 * match.
 */
#include "style/theme.h"

#include <QApplication>
#include <QIcon>
#include <QPushButton>
#include <QStyle>

#include "style/arrow_images.h"
#include "style/desk_style.h"
#include "style/fonts.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function at the place where it
// is used, and inside Theme that declaration would name a function that does not exist. The call
// is needed when the resources sit in a static library, where the linker may drop the code that
// would register them by itself.
static void initStyleResources() {
    Q_INIT_RESOURCE(sablo_style);
}

namespace Theme {

namespace {

// "#RRGGBB" or "rgba(r, g, b, a)" for style sheets.
QString css(QRgb argb) {
    const QColor c = color(argb);
    // The short form has no room for alpha, so it is used for opaque colours only: primary becomes
    // "#00ff00".
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // Alpha is written from 0 to 255, as Qt's style sheets read it, not as a fraction: outline,
    // 0x4D9E9E9E, becomes "rgba(158, 158, 158, 77)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

// Fills every listed role for all colour groups first and then overrides three text roles for the
// disabled group. Roles without such an override look the same on a disabled widget as on an
// enabled one.
QPalette palette() {
    QPalette p;
    const QColor text = color(primary);
    const auto setBoth = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    setBoth(QPalette::Window, color(screenBackground));
    // Body text is green like the terminal.
    setBoth(QPalette::WindowText, text);
    // Same colour as Window, so text fields and lists lie flat on the screen; alternate rows stand
    // out in the lighter surface colour.
    setBoth(QPalette::Base, color(screenBackground));
    setBoth(QPalette::AlternateBase, color(surface));
    setBoth(QPalette::Text, text);
    setBoth(QPalette::PlaceholderText, color(hint));
    setBoth(QPalette::Button, color(surface));
    setBoth(QPalette::ButtonText, text);
    setBoth(QPalette::BrightText, color(error));
    // Green at alpha 0x66, which is 102 or 40 %: the same value the style sheet writes out as the
    // selection background of its text fields, so change the two together.
    setBoth(QPalette::Highlight, color(0x6600FF00));
    setBoth(QPalette::HighlightedText, color(onSurface));
    setBoth(QPalette::ToolTipBase, color(surface));
    setBoth(QPalette::ToolTipText, color(onSurface));
    setBoth(QPalette::Link, color(0xFF66CCFF));
    // The bevel roles must run from light to dark around Button, which is 0x2D here: Light 0x3A
    // and Midlight 0x33 lie above it, Mid 0x26, Dark 0x12 and Shadow 0x00 below.
    setBoth(QPalette::Light, color(0xFF3A3A3A));
    setBoth(QPalette::Midlight, color(0xFF333333));
    setBoth(QPalette::Mid, color(0xFF262626));
    setBoth(QPalette::Dark, color(background));
    setBoth(QPalette::Shadow, color(0xFF000000));
    const QColor disabled = color(disabledText);
    // These must follow the setBoth calls, because QPalette::All includes the disabled group and
    // would overwrite them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

// Fills the template below. Which rule wins depends on how specific its selector is, then on
// order. "QDialog QPushButton:hover" outranks a plain QPushButton[buttonRole="main"], so the main
// and assistant rules are repeated with QDialog in front; those tie with the neutral dialog rules
// or outrank them, and win a tie by standing later. Keep both the repeated selectors and the
// order. These two roles carry a transparent 2px border, so that focus only colours it and the
// label does not shift. Scroll bar handles are 14 - 3 - 3 = 8 pixels thick, and their 4px radius
// is half of that.
QString styleSheet() {
    // Fonts are not set here: a style sheet font would override the fonts the
    // terminal view sets on itself.
    QString s = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background-color: @screen@;
    color: @primary@;
    border: 1px solid @outline@;
    border-radius: 8px;
    padding: 8px 12px;
    selection-background-color: rgba(0, 255, 0, 102);
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border: 1px solid @primary@;
}
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { color: @grey@; }
QComboBox { padding-right: 4px; }
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 24px;
    border: none;
    background: transparent;
}
QComboBox::down-arrow { image: url(@arrows@/down.png); width: 12px; height: 12px; }
QComboBox::down-arrow:disabled { image: url(@arrows@/down-disabled.png); }
/* The edit of an editable box is the box's text, not a field of its own. */
QComboBox QLineEdit {
    background: transparent;
    border: none;
    border-radius: 0;
    padding: 0;
    margin: 0;
}
QComboBox QAbstractItemView {
    background-color: @surface@;
    color: @onSurface@;
    border: 1px solid @outline@;
    selection-background-color: rgba(0, 255, 0, 40);
    selection-color: @onSurface@;
    outline: none;
}
QAbstractSpinBox { padding-right: 28px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border;
    width: 24px;
    border: none;
    background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 8px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 8px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover {
    background-color: rgba(0, 255, 0, 20);
}
QAbstractSpinBox::up-arrow, QAbstractSpinBox::down-arrow { width: 12px; height: 12px; }
QAbstractSpinBox::up-arrow { image: url(@arrows@/up.png); }
QAbstractSpinBox::down-arrow { image: url(@arrows@/down.png); }
/* "off": the value is at that end of its range. */
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off {
    image: url(@arrows@/up-disabled.png);
}
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off {
    image: url(@arrows@/down-disabled.png);
}
QScrollBar { background: transparent; border: none; }
QScrollBar:vertical { width: 14px; margin: 14px 0; }
QScrollBar:horizontal { height: 14px; margin: 0 14px; }
QScrollBar::handle { background: rgba(255, 255, 255, 77); border-radius: 4px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(255, 255, 255, 128); }
QScrollBar::handle:vertical { min-height: 24px; margin: 0 3px; }
QScrollBar::handle:horizontal { min-width: 24px; margin: 3px 0; }
QScrollBar::add-line, QScrollBar::sub-line {
    subcontrol-origin: margin;
    border: none;
    background: transparent;
}
QScrollBar::add-line:vertical { subcontrol-position: bottom; height: 14px; }
QScrollBar::sub-line:vertical { subcontrol-position: top; height: 14px; }
QScrollBar::add-line:horizontal { subcontrol-position: right; width: 14px; }
QScrollBar::sub-line:horizontal { subcontrol-position: left; width: 14px; }
QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow {
    width: 10px;
    height: 10px;
}
QScrollBar::up-arrow { image: url(@arrows@/scroll-up.png); }
QScrollBar::down-arrow { image: url(@arrows@/scroll-down.png); }
QScrollBar::left-arrow { image: url(@arrows@/scroll-left.png); }
QScrollBar::right-arrow { image: url(@arrows@/scroll-right.png); }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QLabel[fieldLabel="true"] { color: @primary@; }
QPushButton {
    background-color: @primary@;
    color: @screen@;
    border: none;
    border-radius: 8px;
    padding: 12px 24px;
}
QPushButton:hover { background-color: #33FF33; }
QPushButton:pressed { background-color: #00CC00; }
QPushButton:disabled { background-color: rgba(0, 255, 0, 60); color: rgba(30, 30, 30, 180); }
/* Ordinary buttons: those of Qt's own dialogs (print, files, questions) and
   any marked neutral. The default one, which Enter presses, is outlined. */
QDialog QPushButton, QPushButton[buttonRole="neutral"] {
    background-color: @neutral@;
    color: @onSurface@;
    border: 1px solid @outline@;
    border-radius: 8px;
    padding: 6px 16px;
}
QDialog QPushButton:hover, QPushButton[buttonRole="neutral"]:hover {
    background-color: @neutralHover@;
}
QDialog QPushButton:pressed, QPushButton[buttonRole="neutral"]:pressed {
    background-color: @neutralPressed@;
}
QDialog QPushButton:default, QDialog QPushButton:focus, QPushButton[buttonRole="neutral"]:focus {
    border: 1px solid @primary@;
}
QDialog QPushButton:disabled, QPushButton[buttonRole="neutral"]:disabled {
    background-color: @neutralPressed@;
    color: rgba(255, 255, 255, 97);
}
/* The main action and the assistant's keep their fill inside a dialog too. */
QPushButton[buttonRole="main"], QDialog QPushButton[buttonRole="main"] {
    background-color: @primary@;
    color: @screen@;
    border: 2px solid transparent;
}
QPushButton[buttonRole="main"]:hover, QDialog QPushButton[buttonRole="main"]:hover {
    background-color: #33FF33;
}
QPushButton[buttonRole="main"]:pressed, QDialog QPushButton[buttonRole="main"]:pressed {
    background-color: #00CC00;
}
QPushButton[buttonRole="assistant"], QDialog QPushButton[buttonRole="assistant"] {
    background-color: @purple@;
    color: @onSurface@;
    border: 2px solid transparent;
}
QPushButton[buttonRole="assistant"]:hover, QDialog QPushButton[buttonRole="assistant"]:hover {
    background-color: #AB47BC;
}
QPushButton[buttonRole="assistant"]:pressed, QDialog QPushButton[buttonRole="assistant"]:pressed {
    background-color: #7B1FA2;
}
QPushButton[buttonRole="main"]:focus, QPushButton[buttonRole="assistant"]:focus,
QDialog QPushButton[buttonRole="main"]:focus, QDialog QPushButton[buttonRole="assistant"]:focus {
    border-color: @onSurface@;
}
QPushButton[buttonRole="main"]:disabled, QDialog QPushButton[buttonRole="main"]:disabled {
    background-color: rgba(0, 255, 0, 60);
    color: rgba(30, 30, 30, 180);
}
QPushButton[buttonRole="assistant"]:disabled,
QDialog QPushButton[buttonRole="assistant"]:disabled {
    background-color: rgba(156, 39, 176, 60);
    color: rgba(255, 255, 255, 97);
}
QPushButton[flat="true"] {
    background-color: transparent;
    color: @primary@;
    padding: 8px 12px;
}
QPushButton[flat="true"]:hover { background-color: rgba(0, 255, 0, 20); }
QPushButton[flat="true"]:disabled { color: rgba(255, 255, 255, 97); }
QToolButton {
    background-color: transparent;
    color: @primary@;
    border: none;
    border-radius: 4px;
    padding: 6px;
}
QToolButton:hover { background-color: rgba(0, 255, 0, 20); }
QToolButton:pressed { background-color: rgba(0, 255, 0, 40); }
QDialog { background-color: @surface@; }
QLabel#dialogTitle { color: @primary@; font-size: 18px; font-weight: bold; }
QFrame#card {
    background-color: @surface@;
    border: 1px solid @outline@;
    border-radius: 12px;
}
QMenu {
    background-color: @surface@;
    color: @onSurface@;
    border: 1px solid @outline@;
    padding: 4px 0;
}
QMenu::item { height: 48px; padding: 0 24px 0 8px; }
QMenu::icon { padding-left: 12px; }
QMenu::item:selected { background-color: rgba(0, 255, 0, 30); }
QMenu::item:disabled { color: rgba(255, 255, 255, 97); }
QToolTip {
    background-color: @surface@;
    color: @onSurface@;
    border: 1px solid @outline@;
}
QCheckBox { color: @onSurface@; }
)");
    // The template adds the slash and the file name itself, as in url(@arrows@/down.png).
    s.replace(QLatin1String("@arrows@"), QLatin1String(ArrowImages::folder));
    // The closing @ belongs to each name, so @neutral@ does not match inside @neutralHover@, and
    // these lines may stand in any order. A new name in the template needs its own line here;
    // without one it would reach Qt's parser as it stands.
    s.replace(QLatin1String("@primary@"), css(primary));
    s.replace(QLatin1String("@screen@"), css(screenBackground));
    s.replace(QLatin1String("@surface@"), css(surface));
    s.replace(QLatin1String("@onSurface@"), css(onSurface));
    s.replace(QLatin1String("@outline@"), css(outline));
    s.replace(QLatin1String("@grey@"), css(grey));
    s.replace(QLatin1String("@purple@"), css(purple));
    s.replace(QLatin1String("@neutral@"), css(neutralButton));
    s.replace(QLatin1String("@neutralHover@"), css(neutralButtonHover));
    s.replace(QLatin1String("@neutralPressed@"), css(neutralButtonPressed));
    return s;
}

// Stores the role as text and has the style match the sheet's rules again, so it can be called at
// any time to change a button's role. The button must not be null.
void setButtonRole(QPushButton* button, ButtonRole role) {
    // These words must equal the buttonRole values in the sheet's selectors. A word that no
    // selector knows would leave the button with the general push button rules.
    const char* name = role == ButtonRole::Main        ? "main"
                       : role == ButtonRole::Assistant ? "assistant"
                                                       : "neutral";
    button->setProperty("buttonRole", QString::fromLatin1(name));
    // Style sheets read properties when a widget is polished.
    button->style()->unpolish(button);
    // Unpolishing comes first, so that the style lets go of what it set up for the old role before
    // it looks up the rules for the new one.
    button->style()->polish(button);
}

QIcon windowIcon() {
    // The path below can only be found once the resources are registered.
    initStyleResources();
    return QIcon(QStringLiteral(":/style/sablo.png"));
}

// Meant for the start of the program, with the application object already built. The style comes
// before the palette because Qt may reset the palette when the style changes, and the application
// takes ownership of the style object.
void apply(QApplication& app) {
    Fonts::registerBundledFonts();
    app.setStyle(new DeskStyle);
    app.setPalette(palette());
    // The bundled fonts have to be registered by now to be found. The font is set here and not in
    // the sheet, so a widget can still choose its own.
    app.setFont(Fonts::terminalFont(bodyMedium));
    // Comes before the sheet, whose url() entries name images in the arrow folder: setting the
    // sheet restyles the widgets that already exist, and they may look for those images at once.
    ArrowImages::install(color(primary), color(disabledText), color(scrollArrow));
    app.setStyleSheet(styleSheet());
}

} // namespace Theme
