#pragma once

#include "providers/terminal_provider.h"

#include <QList>
#include <QString>

namespace testsupport {

// Follows the session model's edit journal as a view does, keeping only the
// text of its last look, and checks that the journal leads from there to the
// model's text: every stretch the journal did not touch is unchanged. Also
// checks that the cursor lies within the text.
class JournalReplay {
public:
    explicit JournalReplay(const TerminalProvider& provider)
        : m_provider(provider), m_seen(provider.terminalContent()),
          m_revision(provider.textRevision()) {}

    // Empty when everything holds; otherwise what went wrong.
    QString check() {
        const QString& now = m_provider.terminalContent();
        if (m_provider.cursorOffset() < 0 || m_provider.cursorOffset() > now.size())
            return QStringLiteral("cursor %1 outside a text of %2")
                .arg(m_provider.cursorOffset())
                .arg(now.size());
        const auto edits = m_provider.editsSince(m_revision);
        if (!edits)
            return QStringLiteral("journal lost revisions %1 to %2")
                .arg(m_revision)
                .arg(m_provider.textRevision());
        // Inserted stretches are unknown to the journal; mark them and compare the rest.
        QString replayed = m_seen;
        QList<bool> known(replayed.size(), true);
        for (const TerminalProvider::TextEdit& edit : *edits) {
            if (edit.position < 0 || edit.removed < 0 || edit.inserted < 0 ||
                edit.position + edit.removed > replayed.size())
                return QStringLiteral("edit at %1 removing %2 outside a text of %3")
                    .arg(edit.position)
                    .arg(edit.removed)
                    .arg(replayed.size());
            replayed.replace(edit.position, edit.removed, QString(edit.inserted, QChar(0)));
            known.remove(edit.position, edit.removed);
            known.insert(edit.position, edit.inserted, false);
        }
        if (replayed.size() != now.size())
            return QStringLiteral("journal replays to %1 code units, the text has %2")
                .arg(replayed.size())
                .arg(now.size());
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (known[i] && replayed[i] != now[i])
                return QStringLiteral("journal replay differs at %1").arg(i);
        }
        m_seen = now;
        m_revision = m_provider.textRevision();
        return QString();
    }

private:
    const TerminalProvider& m_provider;
    QString m_seen;
    quint64 m_revision;
};

} // namespace testsupport
