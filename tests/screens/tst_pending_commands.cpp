/*
 * Tests what the app does while the gateway still owes an answer. The gateway holds each reply
 * back for 600 ms, and within that time the tests look at the busy indicator or try to send the
 * same line again. The refusal is checked from both sides: the notice on the screen and the number
 * of requests that reached the gateway. Each test ends by letting the replies come in, so a
 * request sent late would still be counted.
 */
#include <QTest>

#include "models/llm_config.h"
#include "screens/app_harness.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/tool_button.h"

using namespace std::chrono_literals;

namespace {
const QString kRefused = QStringLiteral("该行命令正在执行，请等待返回");
} // namespace

// Commands in flight: the app bar shows them, and a line that is still
// waiting for its answer is not sent a second time.
class TestPendingCommands : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    // Found by object name in the running app, as are the view and the send button.
    AppBar::BusyIndicator* busy() const { return h->find<AppBar::BusyIndicator>("busyIndicator"); }
    // The terminal view takes the keys.
    QWidget* terminal() const { return h->find<QWidget>("terminalView"); }
    // Counts by path, because the gateway records requests of other kinds in the same list.
    int commandRequests() const {
        int count = 0;
        for (const auto& request : h->gateway.requests())
            count += request.path == "/api/v1/command" ? 1 : 0;
        return count;
    }
    // Starts a new prompt and writes the text behind it without sending. The text may be put on
    // screen while an earlier line is still waiting.
    void typeLine(const QString& text) {
        h->model()->insertPrompt();
        h->model()->insertAtCursor(text);
    }

private slots:
    void initTestCase() { AppHarness::applyTheme(); }

    void init() {
        h = std::make_unique<AppHarness>();
        // The delay keeps a command in flight long enough for the checks. Made much shorter, the
        // answer could come before the second Enter, and that line would no longer be pending.
        h->gateway.reply("POST", "/api/v1/command",
                         {200, "application/json", R"({"success":true,"text":"OK"})", 600ms});
        h->start();
        QCoro::waitFor(h->model()->preferencesLoaded());
        h->connectSession();
        // Connecting may send requests of its own, so the record is emptied before a test begins
        // to count.
        h->gateway.clearRequests();
    }

    void cleanup() { h.reset(); }

    void busyIndicatorCountsAndListsThem() {
        QVERIFY(busy());
        QVERIFY(!busy()->isVisible());
        // One line goes out by key and the other by button, so both ways of sending must reach the
        // indicator.
        typeLine(QStringLiteral("XE 2"));
        QTest::keyClick(terminal(), Qt::Key_Return);
        typeLine(QStringLiteral("DA"));
        QTest::mouseClick(h->find<ToolButton>("sendButton"), Qt::LeftButton);

        QVERIFY(busy()->isVisible());
        QCOMPARE(busy()->count(), 2);
        // The tooltip has a heading and then one command a line, in the order they were sent.
        QCOMPARE(busy()->toolTip(), QStringLiteral("等待返回的命令：\nXE 2\nDA"));
        h->screenshot(QStringLiteral("pending-commands.png"));

        QTRY_VERIFY_WITH_TIMEOUT(!busy()->isVisible(), 5000);
        QCOMPARE(busy()->count(), 0);
        QCOMPARE(commandRequests(), 2);
    }

    void enterOnAPendingLineIsRefused_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Enter") << false;
        QTest::newRow("send button") << true;
    }

    void enterOnAPendingLineIsRefused() {
        QFETCH(bool, byButton);
        typeLine(QStringLiteral("XE 2"));
        QTest::keyClick(terminal(), Qt::Key_Return);
        // Waits until the first request has arrived, so that the second try surely meets a line in
        // flight. The reply is still held back at this point.
        QTRY_COMPARE(commandRequests(), 1);
        const QString screen = h->model()->terminalContent();

        if (byButton)
            QTest::mouseClick(h->find<ToolButton>("sendButton"), Qt::LeftButton);
        else
            QTest::keyClick(terminal(), Qt::Key_Return);

        SnackBar* notice = SnackBar::current(h->app->homeScreen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), kRefused);
        QCOMPARE(h->model()->terminalContent(), screen);
        // The refused try leaves no trace: the text is the same and the history holds the one
        // command.
        QCOMPARE(h->model()->commandHistory().size(), 1);
        // Counting again after the answer shows that the refused line was not merely queued and
        // sent later.
        QTRY_VERIFY_WITH_TIMEOUT(h->model()->pendingCommands().isEmpty(), 5000);
        QCOMPARE(commandRequests(), 1);
    }

    void assistantRequestLineIsPendingUntilAnswered() {
        h->gateway.reply("POST", "/api/v1/chat",
                         {200, "application/json", R"({"type":"explain","message":"ok"})", 600ms});
        h->model()->setLlmConfig(
            LlmConfig(QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("sk-x"), "m"));
        h->model()->toggleAiMode();
        typeLine(QStringLiteral("cancel two"));
        // Remembers the end of the request line before Enter, since sending may move the cursor.
        // Setting it back below makes the second Enter act on the same line.
        const qsizetype requestEnd = h->model()->cursorOffset();
        QTest::keyClick(terminal(), Qt::Key_Return);
        // A request to the assistant counts as pending just like a command.
        QCOMPARE(busy()->count(), 1);

        h->model()->setCursorOffset(requestEnd);
        QTest::keyClick(terminal(), Qt::Key_Return);
        QVERIFY(SnackBar::current(h->app->homeScreen()));
        QCOMPARE(SnackBar::current(h->app->homeScreen())->text(), kRefused);
        QTRY_VERIFY_WITH_TIMEOUT(!busy()->isVisible(), 5000);
        // The second Enter must not have reached the chat path either, so a single request is
        // expected there.
        int chats = 0;
        for (const auto& request : h->gateway.requests())
            chats += request.path == "/api/v1/chat" ? 1 : 0;
        QCOMPARE(chats, 1);
    }
};

QTEST_MAIN(TestPendingCommands)
#include "tst_pending_commands.moc"
