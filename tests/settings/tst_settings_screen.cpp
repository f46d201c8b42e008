/*
 * Drives the settings page of a running app with simulated clicks and key presses, then checks
 * what the page shows, what it sends and what it stores. Before each test, init builds a fresh
 * AppHarness, waits for the preferences and opens the page; cleanup tears the app down and then
 * searches the collected log for the key. The connection probe talks to a local server with
 * scripted replies that outlives the single tests, or to a RawServer where exact bytes matter.
 * Probing and saving finish in the event loop, so their outcomes are polled for.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "models/llm_config.h"
#include "screens/app_harness.h"
#include "screens/common/snack_bar.h"
#include "screens/settings/llm_presets.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_screen_state.h"
#include "screens/terminal/app_bar.h"

namespace {

// fromRgba reads the value as alpha, red, green, blue: 0xFF4CAF50 is opaque, and its name() is
// "#4caf50", the form that the probe test looks for in a style sheet.
const QColor green = QColor::fromRgba(0xFF4CAF50);
const QColor red = QColor::fromRgba(0xFFF44336);

// Collects every log message, to prove a secret never reaches the log.
QStringList* capturedLog = nullptr;
// What qInstallMessageHandler returned in initTestCase. captureMessage passes messages on to it,
// so they still show up in the test output.
QtMessageHandler previousHandler = nullptr;
// Qt takes a plain function pointer here, with no room for a test object, so the list is reached
// through the global pointer. The message is recorded before it is forwarded.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (capturedLog)
        capturedLog->append(message);
    previousHandler(type, context, message);
}

// A one-answer HTTP server that keeps the request bytes as they came over the wire, for
// what a parsing server would smooth over (trailing blanks) or what it cannot script
// (a redirect).
class RawServer : public QTcpServer {
public:
    // Answers with the same fixed bytes whatever is asked, so the caller must pass a complete HTTP
    // response, status line and blank line included.
    explicit RawServer(QByteArray answer) : m_answer(std::move(answer)) {
        // No port is given, so the system picks a free one; url() reads it back through
        // serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // The socket is the context object as well as the sender, so the lambda cannot run
            // once the socket is gone.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received += socket->readAll();
                // A request may arrive in several pieces, hence the appending. The blank line ends
                // the headers, and since a GET probe has no body, the request is then complete.
                if (received.contains("\r\n\r\n")) {
                    socket->write(m_answer);
                    // Closes only after the written answer has gone out, unlike abort(), which
                    // would discard it.
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    // Keeps growing across connections and is not cleared, so startsWith looks at the first
    // request the server received.
    QByteArray received;

private:
    QByteArray m_answer;
};

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

private:
    // A pointer, so that init can replace the whole app for each test and fillsTheStoredSettings
    // can swap in one whose preferences are filled before it starts.
    std::unique_ptr<AppHarness> h;
    testsupport::TestGatewayServer llm; // the language-model service the probe reaches
    // Filled through capturedLog, emptied by init and searched by cleanup, so it covers one test
    // at a time.
    QStringList log;

    // Null when another page is on top, which is what QVERIFY(page()) tests. The helpers below
    // dereference the result, so they need the settings page to be the current one.
    SettingsScreen* page() const {
        return qobject_cast<SettingsScreen*>(h->pages()->currentWidget());
    }
    SettingsScreenState* state() const { return page()->state(); }
    QLineEdit* edit(const char* name) const { return page()->findChild<QLineEdit*>(name); }
    // Finds a button by its exact visible label and returns the first match, or null if there is
    // none. A changed label in the page therefore has to be changed here too.
    QPushButton* button(const QString& text) const {
        for (QPushButton* candidate : page()->findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QWidget* resultBox() const { return page()->findChild<QWidget*>("resultBox"); }
    QString resultText() const { return page()->findChild<QLabel*>("resultText")->text(); }

    void openPage() {
        QTest::mouseClick(h->find<QAbstractButton>("settingsButton"), Qt::LeftButton);
        QVERIFY(page());
    }
    // Replaces the field's content through key events, as an operator would. Selecting everything
    // first makes the new text overwrite the old. An empty text needs the Delete key, because
    // keyClicks with no characters sends nothing and the old content would stay.
    void type(const char* field, const QString& text) {
        QLineEdit* target = edit(field);
        target->selectAll();
        if (text.isEmpty())
            QTest::keyClick(target, Qt::Key_Delete);
        else
            QTest::keyClicks(target, text);
    }
    // Relies on the click setting isTesting before it returns; otherwise the wait would end at
    // once, before any result. The 15 seconds are an upper bound, as polling stops when the probe
    // ends.
    void runProbe() {
        QTest::mouseClick(button(QStringLiteral("测试连接")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!state()->isTesting(), 15000);
    }

private slots:
    // The list is set before the handler is installed, so captureMessage has somewhere to write
    // from its first call.
    void initTestCase() {
        AppHarness::applyTheme();
        waitUntilServing(llm);
        capturedLog = &log;
        previousHandler = qInstallMessageHandler(captureMessage);
    }

    // The log is emptied before the app is built, so messages from its start-up are searched as
    // well. Waiting for the preferences means the page opens on a model that has finished loading
    // them.
    void init() {
        log.clear();
        llm.clearRequests();
        h = std::make_unique<AppHarness>();
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
        openPage();
    }

    // The app is destroyed first so that messages written during its teardown are in the log
    // before the search. The search is for "sk-secret", so a test key is covered only if it
    // contains that text: "sk-secret-2" is, "sk-typed" is not.
    void cleanup() {
        h.reset();
        for (const QString& line : std::as_const(log))
            QVERIFY2(!line.contains(QStringLiteral("sk-secret")), qPrintable(line));
    }

    void startsEmptyWithoutStoredSettings() {
        QVERIFY(edit("baseUrl")->text().isEmpty());
        QVERIFY(edit("apiKey")->text().isEmpty());
        QVERIFY(edit("model")->text().isEmpty());
        QVERIFY(!resultBox()->isVisible());
        QVERIFY(button(QStringLiteral("测试连接"))->isEnabled());
    }

    void fillsTheStoredSettings() {
        // The app from init has already started without settings. It is dropped so that the
        // configuration can be stored before the new one starts.
        h.reset();
        h = std::make_unique<AppHarness>();
        const LlmConfig stored(QStringLiteral("https://api.deepseek.com/v1"),
                               QStringLiteral("sk-secret-1"), QStringLiteral("deepseek-chat"));
        QCoro::waitFor(stored.saveToPrefs(*h->prefs, *h->credentials));
        h->start();
        openPage();
        // Polls the first field because here, unlike in init, nothing waited for the preferences.
        // The next two compare directly, which holds as long as the page fills the three fields
        // together.
        QTRY_COMPARE(edit("baseUrl")->text(), stored.baseUrl());
        QCOMPARE(edit("apiKey")->text(), stored.apiKey());
        QCOMPARE(edit("model")->text(), stored.model());
    }

    void keyIsMaskedWithoutReveal() {
        type("apiKey", QStringLiteral("sk-secret"));
        QLineEdit* key = edit("apiKey");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        // The typed key has 9 characters, so the field must display 9 bullets (U+2022) and none of
        // the text.
        QCOMPARE(key->displayText(), QString(9, QChar(0x2022)));
        // A button to reveal the key would be added to the field as an action or as a child
        // widget; this line and the next rule out both.
        QVERIFY(key->actions().isEmpty());
        QVERIFY(key->findChildren<QAbstractButton*>().isEmpty());
        for (QLabel* label : page()->findChildren<QLabel*>())
            QVERIFY(!label->text().contains(QStringLiteral("sk-secret")));
    }

    void showsTheSixteenPresetsInOrder() {
        // Only direct children are taken, so buttons nested deeper would not count towards the 16.
        // findChildren lists siblings in child order, which is what the comparison with
        // LlmPreset::all() depends on.
        QWidget* presets = page()->findChild<QWidget*>("presets");
        const QList<QPushButton*> buttons =
            presets->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(buttons.size(), 16);
        QCOMPARE(buttons.first()->text(), QStringLiteral("智谱GLM"));
        QCOMPARE(buttons.last()->text(), QStringLiteral("Ollama本地"));
        for (qsizetype i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons[i]->text(), LlmPreset::all()[i].name);
        // Each vendor's own host over TLS; only the local server goes without.
        for (const LlmPreset& preset : LlmPreset::all()) {
            const QUrl url(preset.baseUrl);
            QVERIFY(url.isValid());
            QCOMPARE(url.scheme(), preset.name == QStringLiteral("Ollama本地")
                                       ? QStringLiteral("http")
                                       : QStringLiteral("https"));
        }
    }

    // The rows differ in the end of the address: "/v1", "/v4" or no path at all. An address must
    // be filled in as the preset has it, without a common suffix.
    void presetFillsUrlAndModelAndKeepsTheKey_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("model");
        QTest::newRow("OpenAI") << "OpenAI"
                                << "https://api.openai.com/v1"
                                << "gpt-4o-mini";
        QTest::newRow("Claude") << "Claude (原生)"
                                << "https://api.anthropic.com"
                                << "claude-sonnet-4-20250514";
        QTest::newRow("智谱") << "智谱GLM"
                              << "https://open.bigmodel.cn/api/paas/v4"
                              << "glm-5";
        QTest::newRow("Ollama") << "Ollama本地"
                                << "http://127.0.0.1:11434/v1"
                                << "qwen2.5";
    }

    void presetFillsUrlAndModelAndKeepsTheKey() {
        QFETCH(QString, preset);
        QFETCH(QString, baseUrl);
        QFETCH(QString, model);
        type("apiKey", QStringLiteral("sk-typed"));
        // An old address is typed first so that the test shows it being replaced, not just an
        // empty field being filled.
        type("baseUrl", QStringLiteral("http://old"));
        QTest::mouseClick(button(preset), Qt::LeftButton);
        QCOMPARE(edit("baseUrl")->text(), baseUrl);
        QCOMPARE(edit("model")->text(), model);
        QCOMPARE(edit("apiKey")->text(), QStringLiteral("sk-typed"));
    }

    void unknownPresetChangesNothing() {
        type("baseUrl", QStringLiteral("http://mine"));
        // Called on the state directly, since no button on the page carries an unknown name.
        state()->applyPreset(QStringLiteral("Nobody"));
        QCOMPARE(edit("baseUrl")->text(), QStringLiteral("http://mine"));
    }

    void probeReportsTheStatus_data() {
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("success");
        QTest::newRow("200") << 200 << "连接成功！" << true;
        QTest::newRow("401") << 401 << "地址可达，但 API Key 无效" << false;
        QTest::newRow("500") << 500 << "连接失败 (HTTP 500)" << false;
        QTest::newRow("302") << 302 << "连接失败 (HTTP 302)" << false;
        // Expects only the beginning of the message, because the reason that follows comes from
        // the network error and its wording may vary.
        QTest::newRow("closed port") << 0 << "连接失败: " << false;
    }

    void probeReportsTheStatus() {
        QFETCH(int, status);
        QFETCH(QString, result);
        QFETCH(bool, success);
        QString base = llm.rootUrl() + QStringLiteral("/v1");
        if (status == 0) {
            base = QStringLiteral("http://127.0.0.1:%1/v1")
                       .arg(testsupport::TestGatewayServer::closedPort());
        } else {
            // Scripts the path that the probe should ask for: the base ends in "/v1" and the probe
            // appends "/models".
            llm.reply("GET", "/v1/models", {status, "application/json", "{}", {}});
        }
        type("baseUrl", base);
        type("apiKey", QStringLiteral("sk-secret"));
        runProbe();

        QVERIFY(resultBox()->isVisible());
        // Without an HTTP status the message must start with the prefix and be longer than it, so
        // that some reason is shown. The other rows have a fixed text and are compared whole.
        if (status == 0)
            QVERIFY2(resultText().startsWith(result) && resultText().size() > result.size(),
                     qPrintable(resultText()));
        else
            QCOMPARE(resultText(), result);
        QCOMPARE(page()->findChild<QLabel*>("resultIcon")->property("iconName").toString(),
                 success ? QStringLiteral("check_circle") : QStringLiteral("error"));
        QVERIFY(resultBox()->styleSheet().contains((success ? green : red).name()));
        QVERIFY(button(QStringLiteral("测试连接"))->isEnabled());
        // The probe neither stores nor installs anything.
        QCOMPARE(h->prefs->writeCount(), 0);
        // Even a successful probe leaves the model without a configuration; only saving installs
        // one.
        QVERIFY(!h->model()->llmConfig());
    }

    void probeSendsTheKeyAsBearer_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("suffix"); // appended to the base URL as typed
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("key") << "sk-secret-2"
                             << "/v1" << QByteArray("Bearer sk-secret-2")
                             << QByteArray("/v1/models");
        // Blanks around the key and after the address are dropped: "  sk-secret-3  " is sent as
        // "Bearer sk-secret-3", and "/v1  " leads to "/v1/models".
        QTest::newRow("trimmed") << "  sk-secret-3  "
                                 << "/v1  " << QByteArray("Bearer sk-secret-3")
                                 << QByteArray("/v1/models");
        // The address is not tidied beyond its blanks: "/v1/" plus "/models" gives "/v1//models",
        // with both slashes kept.
        QTest::newRow("trailing slash")
            << "k"
            << "/v1/" << QByteArray("Bearer k") << QByteArray("/v1//models");
    }

    void probeSendsTheKeyAsBearer() {
        QFETCH(QString, key);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, authorization);
        QFETCH(QByteArray, path);
        type("baseUrl", llm.rootUrl() + suffix);
        type("apiKey", key);
        runProbe();
        // Exactly one request also means that lastRequest() below is the probe and not a later
        // one.
        QCOMPARE(llm.requestCount(), 1);
        const testsupport::RecordedRequest request = llm.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.header("Authorization"), authorization);
        QCOMPARE(request.headerCount("Authorization"), 1);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // The key goes nowhere else: the gateway never saw it.
        for (const testsupport::RecordedRequest& other : h->gateway.requests())
            QVERIFY(!other.hasHeader("Authorization"));
    }

    // The key field is left empty, as init starts without stored settings. The header must still
    // be sent, ending in the blank after "Bearer", and that blank is visible only in the raw
    // bytes.
    void probeSendsBearerAlsoWithoutKey() {
        // The zero length and "Connection: close" tell the client that the answer is complete, in
        // step with RawServer closing the socket after it.
        RawServer service("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        type("baseUrl", service.url() + QStringLiteral("/v1"));
        runProbe();
        QVERIFY2(service.received.startsWith("GET /v1/models HTTP/1.1\r\n"),
                 service.received.constData());
        QVERIFY2(service.received.contains("\r\nAuthorization: Bearer \r\n"),
                 service.received.constData());
        QCOMPARE(resultText(), QStringLiteral("连接成功！"));
    }

    void probeFollowsNoRedirect() {
        // A service that sends the probe on to another address; the key must not follow.
        RawServer redirector("HTTP/1.1 302 Found\r\nLocation: " + llm.rootUrl().toUtf8() +
                             "/v1/models\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        type("baseUrl", redirector.url() + QStringLiteral("/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        runProbe();
        QCOMPARE(resultText(), QStringLiteral("连接失败 (HTTP 302)"));
        QCOMPARE(llm.requestCount(), 0);
    }

    void probeWithoutAddressAsksForIt() {
        type("baseUrl", QStringLiteral("   "));
        // Clicks without runProbe, because no probe may start: the notice has to be there as soon
        // as the click returns. Three blanks count as no address.
        QTest::mouseClick(button(QStringLiteral("测试连接")), Qt::LeftButton);
        SnackBar* notice = SnackBar::current(page());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请先输入服务地址"));
        QCOMPARE(notice->background(), red);
        QCOMPARE(notice->duration(), std::chrono::milliseconds(4000));
        QVERIFY(!state()->isTesting());
        QVERIFY(!resultBox()->isVisible());
        QCOMPARE(llm.requestCount(), 0);
    }

    void probeShowsSpinnerWhileTesting() {
        // The delay of 400 ms keeps the probe running while the checks after the click look at the
        // page in its testing state.
        llm.reply("GET", "/v1/models",
                  {200, "application/json", "{}", std::chrono::milliseconds(400)});
        type("baseUrl", llm.rootUrl() + QStringLiteral("/v1"));
        // Looked up once and kept, so that the checks during and after the probe concern the same
        // button.
        QPushButton* test = button(QStringLiteral("测试连接"));
        QTest::mouseClick(test, Qt::LeftButton);
        QVERIFY(state()->isTesting());
        QVERIFY(!test->isEnabled());
        QVERIFY(!resultBox()->isVisible());
        // The rest of the page stays usable meanwhile.
        QVERIFY(edit("model")->isEnabled());
        QVERIFY(button(QStringLiteral("保存"))->isEnabled());
        QTRY_VERIFY(!state()->isTesting());
        QVERIFY(test->isEnabled());
        QCOMPARE(resultText(), QStringLiteral("连接成功！"));
    }

    // Closing the page aborts the probe in flight; the probe then ends inside
    // Qt's abort, which must find everything it touches still alive.
    void resultAfterCloseIsDropped() {
        // Answers late, after 1500 ms, so that the page can be closed while the request is still
        // open.
        llm.reply("GET", "/v1/models",
                  {200, "application/json", "{}", std::chrono::milliseconds(1500)});
        type("baseUrl", llm.rootUrl() + QStringLiteral("/v1"));
        QTest::mouseClick(button(QStringLiteral("测试连接")), Qt::LeftButton);
        // A QPointer becomes null when the page is deleted, so it can be polled after the close,
        // where a plain pointer would dangle.
        QPointer<SettingsScreen> closed = page();
        // Closing has to wait until the server has seen the request. Otherwise the page might go
        // before anything was in flight, and no abort would be tested.
        QTRY_COMPARE(llm.requestCount(), 1);
        QTest::mouseClick(page()->findChild<QAbstractButton*>("backButton"), Qt::LeftButton);
        QTRY_VERIFY(closed.isNull());
        QCOMPARE(h->pages()->currentWidget(), h->app->homePage());
        // The abort has run: nothing arrives at a page that is gone.
        QTest::qWait(500);
        QCOMPARE(h->pages()->currentWidget(), h->app->homePage());
    }

    // The limit ends a probe the same way, from inside the exchange's timer.
    void probeThatOutlastsItsLimitFails() {
        // The answer takes 3000 ms and the limit below is 200 ms, so the limit ends the probe long
        // before the answer or runProbe's own 15 seconds could.
        llm.reply("GET", "/v1/models",
                  {200, "application/json", "{}", std::chrono::milliseconds(3000)});
        type("baseUrl", llm.rootUrl() + QStringLiteral("/v1"));
        state()->setProbeTimeout(std::chrono::milliseconds(200));
        runProbe();
        QVERIFY2(resultText().startsWith(QStringLiteral("连接失败: ")), qPrintable(resultText()));
        QVERIFY(button(QStringLiteral("测试连接"))->isEnabled());
    }

    void saveWithBlankModelStoresNothing() {
        type("baseUrl", QStringLiteral("https://api.openai.com/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        // Blanks count as empty for a required field, as they do for the address in the probe.
        type("model", QStringLiteral("   "));
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        SnackBar* notice = SnackBar::current(page());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请填写所有必填项"));
        QCOMPARE(notice->background(), red);
        QCOMPARE(h->prefs->writeCount(), 0);
        // The key has a store of its own, so the write count of the preferences alone would not
        // show that it was left unsaved.
        QCOMPARE(h->credentials->size(), 0);
        QVERIFY(!h->model()->llmConfig());
        QVERIFY(page());
        // A refused save keeps what was typed, so the operator can fill the gap and try again.
        QCOMPARE(edit("apiKey")->text(), QStringLiteral("sk-secret"));
    }

    void saveStoresInstallsAndCloses() {
        QTest::mouseClick(button(QStringLiteral("DeepSeek")), Qt::LeftButton);
        // The blanks around key and model must be gone from the saved configuration; the address
        // comes from the preset button.
        type("apiKey", QStringLiteral("  sk-secret-4  "));
        // This name has 17 characters without its blanks. The app bar check at the end expects the
        // first 16, "deepseek-reasone", followed by three dots.
        type("model", QStringLiteral(" deepseek-reasoner "));
        QPointer<SettingsScreen> shown = page();
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);

        // The null check must come first: the page may already be deleted, and only a living one
        // can be asked whether it is visible.
        QTRY_VERIFY(shown.isNull() || !shown->isVisible());
        const LlmConfig expected(QStringLiteral("https://api.deepseek.com/v1"),
                                 QStringLiteral("sk-secret-4"),
                                 QStringLiteral("deepseek-reasoner"));
        QCOMPARE(h->model()->llmConfig(), std::optional<LlmConfig>(expected));
        // Reads back from both stores, so it shows that the saved parts can be joined again and
        // not merely that the model holds them in memory.
        const auto reloaded = QCoro::waitFor(LlmConfig::loadFromPrefs(*h->prefs, *h->credentials));
        QCOMPARE(reloaded, std::optional<LlmConfig>(expected));
        // The key is kept out of the preferences in clear text.
        QVERIFY(!h->prefs->getString(QStringLiteral("llm_config"))
                     .value_or(QString())
                     .contains(QStringLiteral("sk-secret-4")));

        // Looked up on the app window, unlike the refusals, which are looked up on the page: this
        // notice has to outlive the page that closes.
        SnackBar* notice = SnackBar::current(h->app.get());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("配置已保存"));
        QCOMPARE(notice->background(), green);
        QCOMPARE(h->pages()->currentWidget(), h->app->homePage());
        // The app bar shows the new model at once.
        QCOMPARE(h->find<AppBar::ModelChip>("modelChip")->text(),
                 QStringLiteral("deepseek-reasone..."));
    }

    // The confirming switch is off by default, saved with the rest and
    // shown again when the page reopens; Cancel keeps the stored choice.
    void confirmSwitchIsSavedWithThePage() {
        auto* box = page()->findChild<QCheckBox*>("confirmCommands");
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("执行前确认"));
        QVERIFY(!box->isChecked());
        // Clicks near the left edge at mid height, where the indicator is. The default, the
        // widget's centre, may lie beyond the label of a wide check box, where a click does
        // nothing.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY(!h->model()->confirmAssistantCommands()); // not before Save
        type("baseUrl", QStringLiteral("https://api.openai.com/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        type("model", QStringLiteral("gpt-4o-mini"));
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);

        QTRY_VERIFY(h->model()->confirmAssistantCommands());
        QTRY_COMPARE(h->prefs->getString(QStringLiteral("orvex_ai_confirm_commands")),
                     std::optional<QString>(QStringLiteral("true")));

        openPage();
        // Looked up again because the page was closed and reopened; the earlier pointer belongs to
        // the page that closed.
        box = page()->findChild<QCheckBox*>("confirmCommands");
        QTRY_VERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTest::mouseClick(button(QStringLiteral("取消")), Qt::LeftButton);
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());
        // The box was unchecked before Cancel, so a value that is still true shows that the change
        // was dropped.
        QVERIFY(h->model()->confirmAssistantCommands());
    }

    void saveThatCannotStoreKeepsThePageOpen() {
        // Set after init has opened the page, so that start-up is unaffected and the save is what
        // fails.
        h->prefs->setFailWrites(true);
        type("baseUrl", QStringLiteral("https://api.openai.com/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        type("model", QStringLiteral("gpt-4o-mini"));
        QTest::mouseClick(button(QStringLiteral("保存")), Qt::LeftButton);
        // A fixed wait, since something that must not happen cannot be polled for. It gives the
        // failing save time to run its course.
        QTest::qWait(50);
        QVERIFY(page());
        QVERIFY(!h->model()->llmConfig());
        SnackBar* notice = SnackBar::current(page());
        QVERIFY(!notice || notice->text() != QStringLiteral("配置已保存"));
    }

    void cancelAndEscapeLeaveWithoutSaving_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("取消") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeLeaveWithoutSaving() {
        QFETCH(bool, escape);
        type("baseUrl", QStringLiteral("https://api.openai.com/v1"));
        type("apiKey", QStringLiteral("sk-secret"));
        type("model", QStringLiteral("gpt-4o-mini"));
        // Escape goes to a line edit, as when pressed in the middle of typing, so the page must
        // react although the field gets the key first.
        if (escape)
            QTest::keyClick(edit("model"), Qt::Key_Escape);
        else
            QTest::mouseClick(button(QStringLiteral("取消")), Qt::LeftButton);
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());
        QCOMPARE(h->prefs->writeCount(), 0);
        QVERIFY(!h->model()->llmConfig());
    }

    // The page holds the language-model settings only, so Save and Cancel are in view
    // without scrolling in a 1280 x 720 window.
    void saveRowInViewAt1280x720() {
        h->app->resize(1280, 720);
        // A resize may take effect later, so the layout is measured only once the window reports
        // the new size.
        QTRY_COMPARE(h->app->size(), QSize(1280, 720));
        auto* scroll = page()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        for (const char* name : {"saveButton", "cancelButton"}) {
            auto* target = page()->findChild<QPushButton*>(name);
            QVERIFY2(target && target->isVisible(), name);
            // isVisible() is true even for a widget scrolled out of sight. So the button's
            // rectangle is mapped into the viewport and must lie wholly inside it.
            const QRect shown(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size());
            QVERIFY2(scroll->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                    .arg(QLatin1String(name))
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(scroll->viewport()->width())
                                    .arg(scroll->viewport()->height())));
        }
        // These widgets belong to other settings and would push the save row down; finding one
        // here fails the test and names it.
        for (const char* moved :
             {"proxyMode", "sessionLogEnabled", "scrollbackLines", "languageChoice"})
            QVERIFY2(!page()->findChild<QWidget*>(moved), moved);
    }

    // A screenshot of the page for the docs (only with SABLO_SCREENSHOT_DIR).
    void screenshot() {
        QTest::mouseClick(button(QStringLiteral("OpenAI")), Qt::LeftButton);
        type("apiKey", QStringLiteral("sk-secret"));
        llm.reply("GET", "/v1/models", {200, "application/json", "{}", {}});
        // The preset's address gives way to the local server so that the probe succeeds without
        // leaving the machine.
        type("baseUrl", llm.rootUrl() + QStringLiteral("/v1"));
        runProbe();
        // Puts the preset's address and model back for the picture. The result of the probe must
        // survive this, which the last comparison checks.
        QTest::mouseClick(button(QStringLiteral("OpenAI")), Qt::LeftButton);
        h->app->resize(900, 860);
        page()->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
        QTest::qWait(50);
        h->screenshot(QStringLiteral("settings.png"));
        QCOMPARE(resultText(), QStringLiteral("连接成功！"));
    }
};

// Creates the QApplication that widgets need. The include below brings in the moc output, required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSettingsScreen)

#include "tst_settings_screen.moc"
