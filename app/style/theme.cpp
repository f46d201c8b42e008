#include "style/theme.h"

#include <QApplication>

#include "style/fonts.h"

namespace Theme {

namespace {

// "#RRGGBB" or "rgba(r, g, b, a)" for style sheets.
QString css(QRgb argb) {
    const QColor c = color(argb);
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

} // namespace

QPalette palette() {
    QPalette p;
    const QColor text = color(primary);
    const auto setBoth = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    setBoth(QPalette::Window, color(screenBackground));
    // Body text is green like the terminal.
    setBoth(QPalette::WindowText, text);
    setBoth(QPalette::Base, color(screenBackground));
    setBoth(QPalette::AlternateBase, color(surface));
    setBoth(QPalette::Text, text);
    setBoth(QPalette::PlaceholderText, color(hint));
    setBoth(QPalette::Button, color(surface));
    setBoth(QPalette::ButtonText, text);
    setBoth(QPalette::BrightText, color(error));
    setBoth(QPalette::Highlight, color(0x6600FF00));
    setBoth(QPalette::HighlightedText, color(onSurface));
    setBoth(QPalette::ToolTipBase, color(surface));
    setBoth(QPalette::ToolTipText, color(onSurface));
    setBoth(QPalette::Link, color(0xFF66CCFF));
    setBoth(QPalette::Light, color(0xFF3A3A3A));
    setBoth(QPalette::Midlight, color(0xFF333333));
    setBoth(QPalette::Mid, color(0xFF262626));
    setBoth(QPalette::Dark, color(background));
    setBoth(QPalette::Shadow, color(0xFF000000));
    const QColor disabled = color(0x61FFFFFF); // 38 % white
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

QString styleSheet() {
    // Fonts are not set here: a style sheet font would override the fonts the
    // terminal view sets on itself.
    QString s = QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox {
    background-color: @screen@;
    color: @primary@;
    border: 1px solid @outline@;
    border-radius: 8px;
    padding: 8px 12px;
    selection-background-color: rgba(0, 255, 0, 102);
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus {
    border: 1px solid @primary@;
}
QLineEdit:disabled, QSpinBox:disabled, QComboBox:disabled { color: @grey@; }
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
    s.replace(QLatin1String("@primary@"), css(primary));
    s.replace(QLatin1String("@screen@"), css(screenBackground));
    s.replace(QLatin1String("@surface@"), css(surface));
    s.replace(QLatin1String("@onSurface@"), css(onSurface));
    s.replace(QLatin1String("@outline@"), css(outline));
    s.replace(QLatin1String("@grey@"), css(grey));
    return s;
}

void apply(QApplication& app) {
    Fonts::registerBundledFonts();
    app.setStyle(QStringLiteral("Fusion"));
    app.setPalette(palette());
    app.setFont(Fonts::terminalFont(bodyMedium));
    app.setStyleSheet(styleSheet());
}

} // namespace Theme
