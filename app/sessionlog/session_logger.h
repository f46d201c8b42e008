#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class SessionLog;
class TerminalProvider;

// Writes one session model's events to the session log: commands sent,
// answers as written, assistant requests (without the screen text sent with
// them) and replies, connects and disconnects, each with its work area and
// account. Reads no password and no key, and names a session by its tag only.
class SessionLogger : public QObject {
    Q_OBJECT

public:
    // `areaLabel` names the model's work area at the moment of each entry.
    SessionLogger(TerminalProvider* model, SessionLog* log, std::function<QString()> areaLabel,
                  QObject* parent = nullptr);

private:
    void write(const QString& kind, const QString& text);
    QString account() const;

    QPointer<TerminalProvider> m_model;
    QPointer<SessionLog> m_log;
    std::function<QString()> m_areaLabel;
};
