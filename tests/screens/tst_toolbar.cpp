/*
 * Checks the toolbar's buttons against the session model behind them, inside an application
 * harness with a scripted gateway. Each test or data row gets a fresh harness, starts offline, and
 * connects a session only if it needs one. Buttons are found by object name and clicked or
 * focused, and the effect is read from the model's text and cursor or from the requests the
 * gateway recorded.
 */
#include <QTest>

#include "models/llm_config.h"
#include "screens/app_harness.h"
#include "screens/terminal/tool_button.h"
#include "screens/terminal/toolbar.h"

namespace {

const QColor cyan = QColor::fromRgba(0xFF00BCD4);
const QColor grey = QColor::fromRgba(0xFF9E9E9E);
const QColor brightGreen = QColor::fromRgba(0xFF00FF00);
// The first byte is the alpha: 0xB3 is 179 of 255, so this white is about 70 percent opaque.
// Comparisons include the alpha, so full white would not match.
const QColor dimWhite = QColor::fromRgba(0xB3FFFFFF);

} // namespace

class TestToolbar : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    // Looks the button up on each call, so no pointer outlives the harness it came from.
    Toolbar::PromptButton* prompt() const { return h->find<Toolbar::PromptButton>("promptButton"); }
    ToolButton* tool(const char* name) const { return h->find<ToolButton>(name); }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    // Runs before each row as well, so no session, mode or request carries over. Preferences are
    // awaited so that the test does not begin while they are still loading.
    void init() {
        h = std::make_unique<AppHarness>();
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
    }

    // Also runs after a failed test, so the widgets are gone before the next harness is built.
    void cleanup() { h.reset(); }

    // The two flags are independent: the connection decides which buttons are enabled, the
    // assistant mode only the send label. All four combinations are listed to show that neither
    // affects the other.
    void followsTheModel_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("aiMode");
        QTest::addColumn<QString>("sendLabel");

        QTest::newRow("offline") << false << false << "发送";
        QTest::newRow("offline, assistant") << false << true << "AI发送";
        QTest::newRow("online") << true << false << "发送";
        QTest::newRow("online, assistant") << true << true << "AI发送";
    }

    // The flags change after the toolbar exists, so it has to react to the model and not just read
    // it once when built.
    void followsTheModel() {
        QFETCH(bool, connected);
        QFETCH(bool, aiMode);
        QFETCH(QString, sendLabel);
        if (connected)
            h->connectSession();
        if (aiMode)
            h->model()->toggleAiMode();

        QCOMPARE(prompt()->isEnabled(), connected);
        QCOMPARE(prompt()->foreground(), connected ? cyan : grey);
        QVERIFY(prompt()->font().bold());
        QCOMPARE(prompt()->font().pixelSize(), 18);

        // History and shortcuts stay enabled offline, unlike the other three buttons.
        QCOMPARE(tool("historyButton")->label(), QStringLiteral("历史"));
        QVERIFY(tool("historyButton")->isEnabled());
        QCOMPARE(tool("historyButton")->foreground(), dimWhite);
        QCOMPARE(tool("shortcutButton")->label(), QStringLiteral("快捷"));
        QVERIFY(tool("shortcutButton")->isEnabled());
        QCOMPARE(tool("newlineButton")->label(), QStringLiteral("换行"));
        QCOMPARE(tool("newlineButton")->isEnabled(), connected);
        QCOMPARE(tool("newlineButton")->foreground(), connected ? dimWhite : grey);

        ToolButton* send = tool("sendButton");
        QCOMPARE(send->label(), sendLabel);
        QCOMPARE(send->isEnabled(), connected);
        QCOMPARE(send->foreground(), connected ? brightGreen : grey);
        QVERIFY(send->isPrimary());
        // The send button sits at the right end of the band.
        QVERIFY(send->geometry().right() > h->find<Toolbar>("toolbar")->width() - 20);
    }

    void promptButtonOpensANewPrompt() {
        h->connectSession();
        TerminalProvider* session = h->model();
        session->insertAtCursor(QStringLiteral("half"));
        QTest::mouseClick(prompt(), Qt::LeftButton);
        // The unfinished input stays as its own line, and the new prompt starts below it.
        QVERIFY(session->terminalContent().endsWith(QStringLiteral("half\n> ")));
        QCOMPARE(session->cursorOffset(), session->terminalContent().size());
    }

    void newlineButtonBreaksAtTheCursor() {
        h->connectSession();
        TerminalProvider* session = h->model();
        session->insertAtCursor(QStringLiteral("ABCD"));
        session->moveCursor(-2);
        // Two steps back from the end of "ABCD" put the cursor between B and C. The click must
        // turn the five characters from cursor - 2 into "AB\nCD" and leave the cursor one further,
        // behind the break.
        const qsizetype cursor = session->cursorOffset();
        QTest::mouseClick(tool("newlineButton"), Qt::LeftButton);
        QCOMPARE(session->terminalContent().mid(cursor - 2, 5), QStringLiteral("AB\nCD"));
        QCOMPARE(session->cursorOffset(), cursor + 1);
    }

    void sendRunsTheCommandOrTheAssistant_data() {
        QTest::addColumn<bool>("aiMode");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("command") << false << QByteArray("/api/v1/command");
        QTest::newRow("assistant") << true << QByteArray("/api/v1/chat");
    }

    void sendRunsTheCommandOrTheAssistant() {
        QFETCH(bool, aiMode);
        QFETCH(QByteArray, path);
        // Scripted before the click so that the assistant row gets a valid answer; the command row
        // does not use it.
        h->gateway.reply("POST", "/api/v1/chat",
                         {200, "application/json", R"({"type":"explain","explanation":"ok"})"});
        h->connectSession();
        TerminalProvider* session = h->model();
        session->setLlmConfig(LlmConfig(QStringLiteral("http://127.0.0.1:9/v1"),
                                        QStringLiteral("sk-x"), QStringLiteral("m")));
        if (aiMode)
            session->toggleAiMode();
        session->insertAtCursor(QStringLiteral("AVPEKSHA"));
        // Forgets whatever connecting has sent, so the count below covers the click alone.
        h->gateway.clearRequests();

        QTest::mouseClick(tool("sendButton"), Qt::LeftButton);
        // The request goes out asynchronously, hence the polling.
        QTRY_COMPARE(h->gateway.requestCount(), 1);
        QCOMPARE(h->gateway.lastRequest().path, path);
    }

    // No session is connected here, so all three buttons are disabled. A click must neither change
    // the text nor send a request.
    void disabledButtonsDoNothing() {
        TerminalProvider* session = h->model();
        const QString before = session->terminalContent();
        QTest::mouseClick(prompt(), Qt::LeftButton);
        QTest::mouseClick(tool("newlineButton"), Qt::LeftButton);
        QTest::mouseClick(tool("sendButton"), Qt::LeftButton);
        QCOMPARE(session->terminalContent(), before);
        QCOMPARE(h->gateway.requestCount(), 0);
    }

    void keyboardReachesTheButtons() {
        h->connectSession();
        ToolButton* send = tool("sendButton");
        // Masked, so a policy that also accepts clicks passes as long as the Tab key can reach the
        // button.
        QCOMPARE(send->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // Gives the button a command to send; the Space key must then have the effect of a click.
        h->model()->insertAtCursor(QStringLiteral("DA"));
        h->gateway.clearRequests();
        send->setFocus(Qt::TabFocusReason);
        QTest::keyClick(send, Qt::Key_Space);
        QTRY_COMPARE(h->gateway.requestCount(), 1);
    }
};

QTEST_MAIN(TestToolbar)

#include "tst_toolbar.moc"
