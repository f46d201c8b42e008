#include "sessionlog/session_logger.h"

#include <QDateTime>

#include "models/session_tag.h"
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
    // The id itself would let any reader of the file run commands in the session.
    connect(model, &TerminalProvider::sessionOpened, this, [this](const QString& id) {
        write(QStringLiteral("CONNECT"),
              QStringLiteral("%1:%2 session %3")
                  .arg(m_model->host(), QString::number(m_model->port()), sessionTag(id)));
    });
    connect(model, &TerminalProvider::sessionClosed, this, [this](const QString& id) {
        write(QStringLiteral("DISCONNECT"), QStringLiteral("session %1").arg(sessionTag(id)));
    });
}

QString SessionLogger::account() const {
    const QString label = m_model->accountLabel();
    // The dash keeps the bracketed prefix at two filled fields.
    return label.isEmpty() ? QStringLiteral("-") : label;
}

void SessionLogger::write(const QString& kind, const QString& text) {
    // Stamped when it happened; handed over raw (the text at most capped), so
    // the UI thread never formats, whatever the size of an answer.
    if (!m_log || !m_model || !SessionLog::isEnabled())
        return;
    const QString area = m_areaLabel ? m_areaLabel() : QString();
    m_log->write(SessionLogEntry(QDateTime::currentDateTime(),
                                 area.isEmpty() ? QStringLiteral("-") : area, account(), kind,
                                 text));
}
