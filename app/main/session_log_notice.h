#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class SessionLog;

// Tells the operator, by a notice in the window, that the session log could
// not be written; once for each time writing starts failing.
class SessionLogNotice : public QObject {
    Q_OBJECT

public:
    SessionLogNotice(SessionLog* log, QWidget* window);

    static QString text(const QString& reason);

private:
    QPointer<QWidget> m_window;
};
