#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include "language/interface_language.h"
#include "services/proxy_settings.h"
#include "sessionlog/session_log_settings.h"

class QWidget;
class TerminalProvider;

// The preferences as edited in the dialog, and what is stored: loading them,
// and applying the edited ones (each under its own key, as before).
class PreferencesState : public QObject {
    Q_OBJECT

public:
    // `dialog` is where notices appear; the state is owned by it.
    PreferencesState(QWidget* dialog, TerminalProvider* model);

    const ProxySettings& proxy() const { return m_proxy; }
    void setProxy(const ProxySettings& proxy);
    const SessionLogSettings& sessionLog() const { return m_sessionLog; }
    void setSessionLog(const SessionLogSettings& settings);
    qsizetype scrollbackLines() const { return m_scrollbackLines; }
    void setScrollbackLines(qsizetype lines);
    InterfaceLanguage::Language language() const { return m_language; }
    void setLanguage(InterfaceLanguage::Language language);

    // Something differs from what is stored.
    bool hasChanges() const;

    QCoro::Task<void> load();
    // Stores and applies what changed; false (with a notice) when something was
    // refused or could not be stored, so the dialog stays open.
    QCoro::Task<bool> apply();

signals:
    // A value changed, by an edit or by the load.
    void changed();

private:
    void notify(const QString& text, bool error);

    QPointer<QWidget> m_dialog;
    QPointer<TerminalProvider> m_model;
    // What is edited, and what is stored and applied now.
    ProxySettings m_proxy;
    ProxySettings m_storedProxy;
    SessionLogSettings m_sessionLog;
    SessionLogSettings m_storedSessionLog;
    qsizetype m_scrollbackLines = 0;
    qsizetype m_storedScrollbackLines = 0;
    InterfaceLanguage::Language m_language = InterfaceLanguage::Language::Chinese;
    InterfaceLanguage::Language m_storedLanguage = InterfaceLanguage::Language::Chinese;
    bool m_proxyEdited = false;
    bool m_sessionLogEdited = false;
    bool m_applying = false;
};
