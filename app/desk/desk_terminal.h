#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class CredentialStore;
class PreferencesStore;

// The terminal preferences every work area follows, held once: the scrollback
// limit and the font size, and the network proxy applied once for the program.
class DeskTerminal : public QObject {
    Q_OBJECT

public:
    static inline const QString fontSizeKey = QStringLiteral("terminal_font_size");

    DeskTerminal(std::shared_ptr<PreferencesStore> prefs,
                 std::shared_ptr<CredentialStore> credentials, QObject* parent = nullptr);

    QCoro::Task<void> load();

    // Set once an area has set it; before that each buffer keeps its own.
    bool hasScrollbackLimit() const { return m_scrollbackSet; }
    // Zero or less: no bound of that kind.
    qsizetype scrollbackLines() const { return m_scrollbackLines; }
    qsizetype scrollbackBytes() const { return m_scrollbackBytes; }
    void setScrollbackLimit(qsizetype lines, qsizetype bytes);

    // The size as stored or last chosen, as text (the zoom reads it by its
    // own rules); nullopt before any.
    const std::optional<QString>& fontSizeText() const { return m_fontSize; }
    // Stored once, and every area's terminal follows.
    void setFontPixels(int pixels);

signals:
    void scrollbackLimitChanged();
    void fontPixelsChanged(int pixels);

private:
    QCoro::Task<void> storeFontSize(QString text);

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<CredentialStore> m_credentials;
    qsizetype m_scrollbackLines = 0;
    qsizetype m_scrollbackBytes = 0;
    bool m_scrollbackSet = false;
    std::optional<QString> m_fontSize;
};
