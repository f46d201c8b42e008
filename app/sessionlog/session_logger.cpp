/*
 * Turns the terminal model's signals into session log entries. Each signal reaches write with a
 * fixed kind word; write adds the area, the account and the current time and hands the line to the
 * log. The command CP sent in area A with no account label becomes "[A|-] SEND CP".
 */
#include "sessionlog/session_logger.h"

#include <QDateTime>

#include "providers/terminal_provider.h"
#include "sessionlog/session_log.h"

SessionLogger::SessionLogger(TerminalProvider* model, SessionLog* log,
                             std::function<QString()> areaLabel, QObject* parent)
    : QObject(parent), m_model(model), m_log(log), m_areaLabel(std::move(areaLabel)) {
    // Fixed words rather than interface texts: a log is read by tools and
    // auditors whatever the interface language was.
    connect(model, &TerminalProvider::commandSent, this,
            [this](const QString& command) { write(QStringLiteral("SEND"), command); });
    connect(model, &TerminalProvider::outputWritten, this,
            [this](const QString& text) { write(QStringLiteral("OUTPUT"), text); });
    connect(model, &TerminalProvider::assistantAsked, this,
            [this](const QString& request) { write(QStringLiteral("AI-REQUEST"), request); });
    connect(model, &TerminalProvider::assistantAnswered, this,
            [this](const QString& reply) { write(QStringLiteral("AI-REPLY"), reply); });
    // The signal carries only the identifier; host and port are read from the model as it arrives.
    connect(model, &TerminalProvider::sessionOpened, this, [this](const QString& id) {
        write(QStringLiteral("CONNECT"),
              QStringLiteral("%1:%2 session %3").arg(m_model->host()).arg(m_model->port()).arg(id));
    });
    connect(model, &TerminalProvider::sessionClosed, this, [this](const QString& id) {
        write(QStringLiteral("DISCONNECT"), QStringLiteral("session %1").arg(id));
    });
}

QString SessionLogger::entry(const QString& area, const QString& account, const QString& kind,
                             const QString& text) {
    // One arg call for all four: inserted text is not searched for placeholders again, so a "%1"
    // inside a command or reply stays as it was.
    return QStringLiteral("[%1|%2] %3 %4").arg(area, account, kind, text);
}

QString SessionLogger::account() const {
    const QString label = m_model->accountLabel();
    // The dash keeps the bracketed prefix at two filled fields.
    return label.isEmpty() ? QStringLiteral("-") : label;
}

void SessionLogger::write(const QString& kind, const QString& text) {
    // Stamped when it happened; nothing is formatted while the log is off.
    if (!m_log || !m_model || !SessionLog::isEnabled())
        return;
    // Asked anew for each entry, so a changed label shows from the next one on; calling an empty
    // std::function would throw.
    const QString area = m_areaLabel ? m_areaLabel() : QString();
    m_log->write(QDateTime::currentDateTime(),
                 entry(area.isEmpty() ? QStringLiteral("-") : area, account(), kind, text));
}
