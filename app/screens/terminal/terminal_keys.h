#pragma once

// The main screen's key bindings beyond typing, in one place so that the
// bindings and the tooltips that name them cannot disagree.

#include <QKeySequence>
#include <QList>
#include <QString>

namespace TerminalKeys {

inline QKeySequence find() {
    return QKeySequence(Qt::CTRL | Qt::Key_F);
}
inline QKeySequence saveScreen() {
    return QKeySequence(Qt::CTRL | Qt::Key_S);
}
inline QKeySequence history() {
    return QKeySequence(Qt::CTRL | Qt::Key_H);
}
inline QKeySequence shortcuts() {
    return QKeySequence(Qt::CTRL | Qt::Key_K);
}
inline QKeySequence aiMode() {
    return QKeySequence(Qt::CTRL | Qt::Key_I);
}
inline QKeySequence settings() {
    return QKeySequence(Qt::CTRL | Qt::Key_Comma);
}
inline QKeySequence accounts() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A);
}
inline QKeySequence copy() {
    return QKeySequence(Qt::CTRL | Qt::Key_C);
}
inline QKeySequence paste() {
    return QKeySequence(Qt::CTRL | Qt::Key_V);
}
// Ctrl+= and Ctrl++ both, whichever the keyboard makes easier.
inline QList<QKeySequence> zoomIn() {
    return {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)};
}
inline QKeySequence zoomOut() {
    return QKeySequence(Qt::CTRL | Qt::Key_Minus);
}
inline QKeySequence zoomReset() {
    return QKeySequence(Qt::CTRL | Qt::Key_0);
}
// F1 to F12 run saved shortcuts 1 to 12.
constexpr int shortcutKeyCount = 12;
inline QKeySequence shortcutKey(int index) {
    return QKeySequence(Qt::Key(Qt::Key_F1 + index));
}

// The key as the platform writes it ("Ctrl+H").
inline QString keyText(const QKeySequence& key) {
    return key.toString(QKeySequence::NativeText);
}
// A tooltip that names its key: "历史 (Ctrl+H)".
inline QString withKey(const QString& text, const QKeySequence& key) {
    return QStringLiteral("%1 (%2)").arg(text, keyText(key));
}

} // namespace TerminalKeys
