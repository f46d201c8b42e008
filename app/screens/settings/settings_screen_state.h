#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

#include "services/http_support.h"

class QWidget;
class TerminalProvider;

// The settings page's fields and operations: loading the stored settings, presets, the
// connection probe and saving.
class SettingsScreenState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds probeTimeout{std::chrono::seconds(300)};
    static QString connectedText() { return tr("连接成功！"); }

    // `page` is where notices appear; the state is owned by it.
    SettingsScreenState(QWidget* page, TerminalProvider* sessionModel);
    ~SettingsScreenState() override;

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }
    void setBaseUrl(const QString& text);
    void setApiKey(const QString& text);
    void setModel(const QString& text);

    // The assistant's commands wait on a prompt line for Enter (saved with the rest).
    bool confirmCommands() const { return m_confirmCommands; }
    void setConfirmCommands(bool on);

    bool isTesting() const { return m_isTesting; }
    const std::optional<QString>& testResult() const { return m_testResult; }

    QCoro::Task<void> loadConfig();
    void applyPreset(const QString& name);
    QCoro::Task<void> testConnection();
    // The probe's limit; tests shorten it.
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    QCoro::Task<void> saveConfig();
    void showError(const QString& text);

signals:
    // A field, isTesting or testResult changed.
    void changed();
    // Saved; the page is to close.
    void closeRequested();

private:
    bool setField(QString& field, const QString& text);

    QPointer<QWidget> m_page;
    QPointer<TerminalProvider> m_sessionModel;
    QString m_baseUrl;
    QString m_apiKey;
    QString m_model;
    bool m_isTesting = false;
    std::optional<QString> m_testResult;
    bool m_edited = false;
    bool m_confirmCommands = false;
    bool m_confirmEdited = false;
    quint64 m_testGeneration = 0;
    std::chrono::milliseconds m_probeTimeout = probeTimeout;
    // Shared with the probe in flight, which may outlive the page.
    http::NetworkAccess m_network;
};
