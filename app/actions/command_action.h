#pragma once

// One command's QAction as both key maps make it: text, icon, keys that work
// inside the widget it is added to, and a tooltip naming the first key.

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;

// "历史 (Ctrl+H)": a text with its key as the platform writes it.
QString textWithKey(const QString& text, const QKeySequence& key);

QAction* makeCommandAction(const QString& objectName, const QString& text, const QString& icon,
                           const QList<QKeySequence>& keys, QObject* parent);

// An item for a menu that triggers `command`: its icon and text, no keys.
QAction* commandMenuItem(QAction* command, QObject* parent);
