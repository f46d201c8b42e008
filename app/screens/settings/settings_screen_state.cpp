/*
 * Holds the values being edited on the settings page and does its slow work in coroutines: loading
 * the stored configuration, probing the service and saving. Changes are announced with changed(),
 * and a completed save with closeRequested(). Because the page or the session model can disappear
 * during a wait, guarded pointers and whileAlive() are used around the waits. Two flags, one for
 * the text values and one for the confirmation choice, keep a late load from overwriting what the
 * user has already changed.
 */
#include "screens/settings/settings_screen_state.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWidget>

#include "async/while_alive.h"
#include "desk/desk.h"
#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/settings/llm_presets.h"
#include "services/credential_store.h"
#include "style/theme.h"

namespace {

// Judges by the status code alone; the body is not read. A 404, for example, gives the general
// failure text with "HTTP 404".
QString probeResult(int status) {
    if (status == 200)
        return SettingsScreenState::connectedText();
    if (status == 401)
        return SettingsScreenState::tr("地址可达，但 API Key 无效");
    return SettingsScreenState::tr("连接失败 (HTTP %1)").arg(status);
}

} // namespace

SettingsScreenState::SettingsScreenState(QWidget* page, TerminalProvider* sessionModel)
    : QObject(page), m_page(page), m_sessionModel(sessionModel),
      m_network(http::makeNetworkAccess()) {}

SettingsScreenState::~SettingsScreenState() {
    // A probe still waiting is cut short once this page is gone; its result is
    // dropped anyway. Queued, so it does not resume inside this destructor.
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// Shared by the three text setters. An unchanged text neither marks the page as edited nor emits
// changed().
bool SettingsScreenState::setField(QString& field, const QString& text) {
    if (field == text)
        return false;
    field = text;
    m_edited = true;
    emit changed();
    return true;
}

void SettingsScreenState::setBaseUrl(const QString& text) {
    setField(m_baseUrl, text);
}
void SettingsScreenState::setApiKey(const QString& text) {
    setField(m_apiKey, text);
}
void SettingsScreenState::setModel(const QString& text) {
    setField(m_model, text);
}

void SettingsScreenState::setConfirmCommands(bool on) {
    if (m_confirmCommands == on)
        return;
    m_confirmCommands = on;
    m_confirmEdited = true;
    emit changed();
}

// Fills the page from the stored settings once the preferences are ready. Without a model, desk,
// preferences or credential store it leaves the values as they are.
QCoro::Task<void> SettingsScreenState::loadConfig() {
    QPointer<TerminalProvider> sessionModel = m_sessionModel;
    if (!sessionModel)
        co_return;
    QCoro::Task<void> loaded = sessionModel->preferencesLoaded();
    if (!co_await whileAlive(this, std::move(loaded)))
        co_return;
    Desk* desk = sessionModel ? sessionModel->desk() : nullptr;
    if (!desk || !desk->prefs() || !desk->credentials())
        co_return;
    // The confirmation choice has its own flag and is taken over before the configuration is read,
    // so typing in a text field does not stop it from being shown.
    if (!m_confirmEdited && sessionModel->confirmAssistantCommands() != m_confirmCommands) {
        m_confirmCommands = sessionModel->confirmAssistantCommands();
        emit changed();
    }
    // Two levels: the outer optional is empty when this object went away during the wait, the
    // inner one when there is no configuration to show.
    std::optional<std::optional<LlmConfig>> config;
    try {
        auto loading = LlmConfig::loadFromPrefs(*desk->prefs(), *desk->credentials());
        config = co_await whileAlive(this, std::move(loading));
    } catch (const std::exception&) {
        co_return; // the page then starts empty, as without stored settings
    }
    // Gone; or what the user typed while the store was read wins over the stored values.
    if (!config || !*config || m_edited)
        co_return;
    const LlmConfig& stored = **config;
    m_baseUrl = stored.baseUrl();
    m_apiKey = stored.apiKey();
    m_model = stored.model();
    emit changed();
}

// Replaces address and model but leaves the API key alone. It counts as an edit, so a load still
// under way will not undo the choice; an unknown name changes nothing.
void SettingsScreenState::applyPreset(const QString& name) {
    const std::optional<LlmPreset> preset = LlmPreset::find(name);
    if (!preset)
        return;
    m_baseUrl = preset->baseUrl;
    m_model = preset->model;
    m_edited = true;
    emit changed();
}

QCoro::Task<void> SettingsScreenState::testConnection() {
    const QString baseUrl = m_baseUrl.trimmed();
    const QString apiKey = m_apiKey.trimmed();
    if (baseUrl.isEmpty()) {
        showError(tr("请先输入服务地址"));
        co_return;
    }
    // Each test takes a new number. If test 2 starts while test 1 is waiting, the reply to 1 finds
    // 2 in the member and is dropped, so only the latest test sets the result.
    const quint64 generation = ++m_testGeneration;
    m_isTesting = true;
    m_testResult.reset();
    emit changed();

    // The probe asks for the model list: a base address ending in /v1 becomes /v1/models.
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/models")));
    request.setRawHeader("Authorization", "Bearer " + apiKey.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // The shared exchange follows no redirect: the key goes to the address the
    // user entered and nowhere else.
    QPointer<SettingsScreenState> self(this);
    const http::Exchange exchange =
        co_await http::send(m_network, request, "GET", {}, m_probeTimeout);
    // `self` is tested first because the generation is a member and cannot be read once this
    // object is gone.
    if (!self || generation != m_testGeneration)
        co_return;

    m_testResult =
        exchange.failed() ? tr("连接失败: ") + exchange.error : probeResult(exchange.status);
    m_isTesting = false;
    emit changed();
}

QCoro::Task<void> SettingsScreenState::saveConfig() {
    // Takes trimmed copies before the first wait, so later typing does not change what is stored.
    // An invalid configuration ends here with a message and nothing written.
    LlmConfig config(m_baseUrl.trimmed(), m_apiKey.trimmed(), m_model.trimmed());
    if (!config.isValid()) {
        showError(tr("请填写所有必填项"));
        co_return;
    }

    QPointer<SettingsScreenState> self(this);
    QPointer<TerminalProvider> sessionModel = m_sessionModel;
    if (!sessionModel)
        co_return;
    co_await sessionModel->preferencesLoaded();
    Desk* desk = sessionModel ? sessionModel->desk() : nullptr;
    if (!desk || !desk->prefs() || !desk->credentials())
        co_return;
    try {
        co_await config.saveToPrefs(*desk->prefs(), *desk->credentials());
    } catch (const std::exception& error) {
        // The page stays open and the model keeps its settings; the message names no secret.
        qWarning("Saving the language-model settings failed: %s", error.what());
        co_return;
    }
    if (!sessionModel)
        co_return;
    sessionModel->setLlmConfig(config);
    if (sessionModel->confirmAssistantCommands() != m_confirmCommands)
        sessionModel->setConfirmAssistantCommands(m_confirmCommands);

    if (!self || !m_page)
        co_return;
    SnackBar::show(m_page, tr("配置已保存"), Theme::color(Theme::green), SnackBar::defaultDuration);
    // Comes last because the page reacts by closing itself, and this object is the page's child.
    emit closeRequested();
}

// Shows only a passing message; the test result and the fields stay as they are.
void SettingsScreenState::showError(const QString& text) {
    SnackBar::show(m_page, text, Theme::color(Theme::red), SnackBar::defaultDuration);
}
