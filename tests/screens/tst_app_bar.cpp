/*
 * Checks the bar above the terminal in both directions: the tests change the session model and
 * read the widgets, or click the widgets and read the model, the clipboard, the page stack or the
 * last request at the gateway. Qt Test calls init() before and cleanup() after each test function
 * and each data row, so a test begins with a new harness that is started, disconnected,
 * unconfigured and out of AI mode. Widgets are looked up by object name through the harness.
 * Results of asynchronous work are polled or waited for.
 */
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "models/llm_config.h"
#include "screens/app_harness.h"
#include "screens/settings/settings_screen.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/mini_icon_button.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"

namespace {

// Written as 0xAARRGGBB; the leading FF makes them opaque. QColor equality compares alpha too, so
// the expected colours need it.
const QColor green = QColor::fromRgba(0xFF4CAF50);
const QColor red = QColor::fromRgba(0xFFF44336);
const QColor orange = QColor::fromRgba(0xFFFF9800);
const QColor purple = QColor::fromRgba(0xFF9C27B0);
const QColor grey = QColor::fromRgba(0xFF9E9E9E);

// Only the model ID differs between the calls. The endpoint is on the local machine, so a request
// sent to it would not leave that machine.
LlmConfig configWithModel(const QString& model) {
    return LlmConfig(QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("sk-x"), model);
}

} // namespace

class TestAppBar : public QObject {
    Q_OBJECT

private:
    // Replaced for each test, and by one test in its middle, so pointers to widgets must not be
    // kept across that. The accessors below therefore search again on each call.
    std::unique_ptr<AppHarness> h;

    AppBar::StatusDot* dot() const { return h->find<AppBar::StatusDot>("statusDot"); }
    QLabel* statusText() const { return h->find<QLabel>("statusText"); }
    AppBar::ModelChip* chip() const { return h->find<AppBar::ModelChip>("modelChip"); }
    AppBar::AiModeSwitch* aiSwitch() const { return h->find<AppBar::AiModeSwitch>("aiModeSwitch"); }
    MiniIconButton* mini(const char* name) const { return h->find<MiniIconButton>(name); }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    void init() {
        h = std::make_unique<AppHarness>();
        h->start();
        // Loading the preferences is asynchronous. Waiting for it here means that no load is still
        // pending when a test sets its own configuration.
        QCoro::waitFor(h->model()->preferencesLoaded());
    }

    void cleanup() { h.reset(); }

    void isSeventyPixelsHigh() {
        auto* bar = h->find<AppBar>("appBar");
        QVERIFY(bar);
        QCOMPARE(bar->height(), 70);
        auto* title = h->find<QLabel>("appTitle");
        QCOMPARE(title->text(), QStringLiteral("SABLO"));
        QVERIFY(title->font().bold());
    }

    void followsTheModel_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("aiMode");
        QTest::addColumn<QString>("model"); // empty: no configuration
        QTest::addColumn<QString>("chipText");
        QTest::addColumn<QString>("chipIcon");
        QTest::addColumn<QColor>("chipColor");

        // The chip depends on the configuration first: without one it is orange in both modes.
        // With a model set it is purple in AI mode, online and offline, and grey in plain mode.
        QTest::newRow("offline, plain, unconfigured") << false << false << QString() << "配置AI"
                                                      << "add_circle_outline" << orange;
        QTest::newRow("offline, assistant, unconfigured") << false << true << QString() << "配置AI"
                                                          << "add_circle_outline" << orange;
        QTest::newRow("online, plain, unconfigured") << true << false << QString() << "配置AI"
                                                     << "add_circle_outline" << orange;
        QTest::newRow("online, assistant, configured") << true << true << "gpt-4o-mini"
                                                       << "gpt-4o-mini"
                                                       << "psychology" << purple;
        QTest::newRow("online, plain, configured") << true << false << "gpt-4o-mini"
                                                   << "gpt-4o-mini"
                                                   << "psychology" << grey;
        QTest::newRow("offline, assistant, configured") << false << true << "qwen2.5"
                                                        << "qwen2.5"
                                                        << "psychology" << purple;
    }

    void followsTheModel() {
        QFETCH(bool, connected);
        QFETCH(bool, aiMode);
        QFETCH(QString, model);
        QFETCH(QString, chipText);
        QFETCH(QString, chipIcon);
        QFETCH(QColor, chipColor);

        TerminalProvider* session = h->model();
        if (connected)
            h->connectSession();
        // toggleAiMode() flips the state instead of setting it, so this gives the wanted mode only
        // because a new harness starts with it off.
        if (aiMode)
            session->toggleAiMode();
        if (!model.isEmpty())
            session->setLlmConfig(configWithModel(model));

        QCOMPARE(statusText()->text(),
                 connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        QCOMPARE(dot()->color(), connected ? green : red);
        // What is painted, not only what is stored.
        const QImage painted = dot()->grab().toImage();
        // The centre pixel is taken to stay clear of the dot's edges, and both sides are reduced
        // to plain RGB values before they are compared.
        QCOMPARE(QColor(painted.pixel(painted.rect().center())).rgb(),
                 (connected ? green : red).rgb());

        QCOMPARE(chip()->text(), chipText);
        QCOMPARE(chip()->iconName(), chipIcon);
        QCOMPARE(chip()->foreground(), chipColor);

        QCOMPARE(aiSwitch()->isOn(), aiMode);
        QVERIFY(aiSwitch()->isEnabled());
        QCOMPARE(aiSwitch()->labelColor(), aiMode ? purple : grey);
        QCOMPARE(aiSwitch()->isLabelBold(), aiMode);

        MiniIconButton* connect = mini("connectButton");
        QVERIFY(connect->isEnabled());
        QCOMPARE(connect->iconName(),
                 connected ? QStringLiteral("link_off") : QStringLiteral("link"));
        QCOMPARE(connect->toolTip(), connected ? QStringLiteral("断开") : QStringLiteral("连接"));
        // The button shows what a click would do, not the present state, so its colours are the
        // reverse of the dot's: red with link_off while connected, green with link while not.
        QCOMPARE(connect->effectiveIconColor(), connected ? red : green);

        QVERIFY(mini("clearButton")->isEnabled());
        QCOMPARE(mini("clearButton")->toolTip(), QStringLiteral("清屏"));
        // Copy depends on a selection, and none exists here, so it is disabled in each row. Paste
        // depends on the connection. Both show 0xFF757575 as the icon colour while disabled.
        QVERIFY(!mini("copyButton")->isEnabled());
        QCOMPARE(mini("copyButton")->effectiveIconColor(), QColor::fromRgba(0xFF757575));
        QCOMPARE(mini("copyButton")->toolTip(), QStringLiteral("复制"));
        QCOMPARE(mini("pasteButton")->isEnabled(), connected);
        QCOMPARE(mini("pasteButton")->toolTip(), QStringLiteral("粘贴"));
        QCOMPARE(mini("pasteButton")->effectiveIconColor(),
                 connected ? QColor::fromRgba(0xFFE0E0E0) : QColor::fromRgba(0xFF757575));

        // And back: the bar follows the reverse changes too.
        if (aiMode)
            session->toggleAiMode();
        QVERIFY(!aiSwitch()->isOn());
        if (connected) {
            QCoro::waitFor(session->disconnect());
            QCOMPARE(statusText()->text(), QStringLiteral("未连接"));
            QCOMPARE(dot()->color(), red);
            QVERIFY(!mini("pasteButton")->isEnabled());
        }
    }

    void modelIdIsCutAfterSixteenUnits_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16") << "abcdefghijklmnop"
                            << "abcdefghijklmnop";
        // A cut ID keeps its first 16 units and gets three dots, so 17 units become 19 characters,
        // longer than the ID itself. An ID of exactly 16 stays whole.
        QTest::newRow("17") << "abcdefghijklmnopq"
                            << "abcdefghijklmnop...";
        QTest::newRow("long") << "meta-llama/Llama-3.3-70B-Instruct-Turbo"
                              << "meta-llama/Llama...";
        QTest::newRow("short") << "glm-5"
                               << "glm-5";
    }

    void modelIdIsCutAfterSixteenUnits() {
        QFETCH(QString, model);
        QFETCH(QString, shown);
        h->model()->setLlmConfig(configWithModel(model));
        QCOMPARE(chip()->text(), shown);
    }

    void switchTogglesTheMode() {
        QTest::mouseClick(aiSwitch(), Qt::LeftButton);
        QVERIFY(h->model()->aiMode());
        QVERIFY(aiSwitch()->isOn());
        // Keyboard: the switch takes the focus by Tab and toggles with Space.
        aiSwitch()->setFocus(Qt::TabFocusReason);
        // This second toggle turns the mode off again. Model and switch are both read after each
        // one, since a switch could change its look without reaching the model.
        QTest::keyClick(aiSwitch(), Qt::Key_Space);
        QVERIFY(!h->model()->aiMode());
        QVERIFY(!aiSwitch()->isOn());
    }

    void disconnectButtonDisconnectsAtOnce() {
        h->connectSession();
        QTest::mouseClick(mini("connectButton"), Qt::LeftButton);
        // One click is enough, with no question in between. The model, the icon and the request at
        // the gateway are polled separately, because the effects of the click need not be there
        // when it returns.
        QTRY_VERIFY(!h->model()->isConnected());
        QTRY_COMPARE(mini("connectButton")->iconName(), QStringLiteral("link"));
        QTRY_COMPARE(h->gateway.lastRequest().path, QByteArray("/api/v1/disconnect"));
    }

    void clearButtonClearsTheScreen() {
        h->connectSession();
        // More than the two characters of the prompt must be there first, or the clearing would
        // prove nothing.
        QVERIFY(h->model()->terminalContent().size() > 2);
        QTest::mouseClick(mini("clearButton"), Qt::LeftButton);
        QCOMPARE(h->model()->terminalContent(), QStringLiteral("> "));
        QCOMPARE(h->model()->cursorOffset(), 2);
        QVERIFY(h->model()->isConnected());
    }

    void copyFollowsTheSelection() {
        h->connectSession();
        auto* view = h->app->findChild<TerminalView*>();
        QVERIFY(view);
        QTRY_VERIFY(view->isLaidOut());
        // Drag across the first line of the screen text.
        QWidget* viewport = view->viewport();
        // The drag runs from just inside the first character to the caret position at offset 8.
        // Six pixels down puts both points inside the line instead of on its top edge.
        const QPoint from = view->caretPoint(0).toPoint() + QPoint(1, 6);
        const QPoint to = view->caretPoint(8).toPoint() + QPoint(0, 6);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QTRY_VERIFY(mini("copyButton")->isEnabled());

        QTest::mouseClick(mini("copyButton"), Qt::LeftButton);
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());

        QTest::mouseClick(mini("clearButton"), Qt::LeftButton);
        QTRY_VERIFY(!mini("copyButton")->isEnabled());
    }

    void pasteInsertsClipboardText_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("text") << "AVPEKSHA"
                              << "AVPEKSHA";
        QTest::newRow("empty") << ""
                               << "";
    }

    void pasteInsertsClipboardText() {
        QFETCH(QString, clipboard);
        QFETCH(QString, inserted);
        h->connectSession();
        TerminalProvider* session = h->model();
        QGuiApplication::clipboard()->setText(clipboard);
        const QString before = session->terminalContent();
        const qsizetype cursor = session->cursorOffset();

        QTest::mouseClick(mini("pasteButton"), Qt::LeftButton);
        // With an empty clipboard the expected text equals the present one, and a polled
        // comparison would succeed at once. A fixed wait comes first instead, then plain
        // comparisons.
        if (inserted.isEmpty()) {
            // Give an asynchronous read the chance to do something wrong.
            QTest::qWait(50);
            QCOMPARE(session->terminalContent(), before);
            QCOMPARE(session->cursorOffset(), cursor);
        } else {
            // The text goes in at the cursor and what follows the cursor is kept. AVPEKSHA moves
            // the cursor on by its 8 characters, to just behind the inserted text.
            QTRY_COMPARE(session->terminalContent(),
                         before.left(cursor) + inserted + before.mid(cursor));
            QCOMPARE(session->cursorOffset(), cursor + inserted.size());
        }
    }

    void settingsOpensAsAFullPage_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("AI 设置") << "settingsButton";
        QTest::newRow("配置AI chip") << "modelChip";
    }

    void settingsOpensAsAFullPage() {
        QFETCH(QString, control);
        // Both controls are found through their common button base class, so one test serves them.
        // The chip leads to the settings here because init() leaves no model configured.
        auto* button = h->find<QAbstractButton>(control);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* page = qobject_cast<SettingsScreen*>(h->pages()->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->sessionModel(), h->model());

        page->closePage();
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());
    }

    void configuredChipOpensNothing() {
        // With a model set, the same click on the chip leaves the home page in front.
        h->model()->setLlmConfig(configWithModel(QStringLiteral("gpt-4o-mini")));
        QTest::mouseClick(chip(), Qt::LeftButton);
        QCOMPARE(h->pages()->currentWidget(), h->app->homePage());
    }

    void actionsCarryTheirTooltips() {
        auto* account = h->find<QToolButton>("accountButton");
        auto* settings = h->find<QToolButton>("settingsButton");
        // The tooltips name the keys as well now; the names stay the accessible ones.
        QCOMPARE(account->toolTip(), QStringLiteral("账户管理 (Ctrl+Shift+A)"));
        QCOMPARE(settings->toolTip(), QStringLiteral("AI 设置 (Ctrl+,)"));
        QCOMPARE(account->accessibleName(), QStringLiteral("账户管理"));
        QCOMPARE(settings->accessibleName(), QStringLiteral("AI 设置"));
        QCOMPARE(settings->iconSize(), QSize(16, 16));
        QVERIFY(account->isEnabled() && settings->isEnabled());
    }

    void storedConfigurationShowsItsChipRightAfterStart() {
        // init() has started a harness already, but here the configuration must be stored before
        // start(), so a second one replaces it. The assignment destroys the first only after the
        // second is built.
        h = std::make_unique<AppHarness>();
        const LlmConfig stored(QStringLiteral("https://api.deepseek.com/v1"),
                               QStringLiteral("sk-stored"), QStringLiteral("deepseek-chat"));
        QCoro::waitFor(stored.saveToPrefs(*h->prefs, *h->credentials));
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
        // No other change of the model happens in between.
        QCOMPARE(chip()->text(), QStringLiteral("deepseek-chat"));
        QCOMPARE(chip()->iconName(), QStringLiteral("psychology"));
    }

    // Screenshots of the main screen for the docs (only with SABLO_SCREENSHOT_DIR).
    void screenshots() {
        // The pictures build on each other: the session connected for the second is still the one
        // in the third. The waits of 100 ms let pending events run before the next picture is
        // taken.
        h->screenshot(QStringLiteral("main-disconnected.png"));
        h->connectSession();
        QTest::qWait(100);
        h->screenshot(QStringLiteral("main-connected.png"));
        h->model()->setLlmConfig(configWithModel(QStringLiteral("deepseek-chat")));
        h->model()->toggleAiMode();
        QTest::qWait(100);
        h->screenshot(QStringLiteral("main-ai-mode.png"));
        QVERIFY(aiSwitch()->isOn());
    }
};

QTEST_MAIN(TestAppBar)

#include "tst_app_bar.moc"
