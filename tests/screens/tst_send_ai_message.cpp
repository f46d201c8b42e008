/*
 * Sends terminal text to the assistant through a real screen and checks the request, the
 * transcript, the cursor and the notices that result. A fixture holds the screen, its model and a
 * gateway with canned replies; init() builds a new one for each test and each data row, so no text
 * or request carries over. A test that expects to get past the configuration notice calls
 * configure() before it sends. Replies arrive asynchronously, so the tests poll the terminal text
 * before they look at the recorded requests.
 */
#include <QAction>
#include <QCoroTask>
#include <QTest>
#include <nlohmann/json.hpp>

#include "actions/key_map.h"
#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "style/theme.h"
#include "support/screen_fixture.h"

using testsupport::ScreenFixture;

namespace {

// The "message" the assistant service received in the last /chat request.
QString chatMessage(const testsupport::ScreenFixture& fixture) {
    // Call this only after a chat request has arrived: parse() throws on a body that is not JSON,
    // and at() throws when "message" is absent.
    const auto body = nlohmann::json::parse(fixture.gateway.lastRequest().body.toStdString());
    return QString::fromStdString(body.at("message").get<std::string>());
}

} // namespace

class TstSendAiMessage : public QObject {
    Q_OBJECT

private slots:
    // The chat reply is registered before the screen starts. If the start fails, Qt Test skips the
    // test function, so the tests can use the fixture unchecked.
    void init() {
        m_fixture = std::make_unique<ScreenFixture>();
        m_fixture->gateway.reply(
            "POST", "/api/v1/chat",
            {200, "application/json", R"({"type":"explain","message":"done"})"});
        QVERIFY(m_fixture->start());
    }
    void cleanup() { m_fixture.reset(); }

    void withoutConfigurationOnlyANotice() {
        const QString text = QStringLiteral("> AV PEK SHA");
        // Offset 6 lies behind "> AV P", so there is text to send and the missing configuration
        // alone accounts for the notice.
        m_fixture->setText(text, 6);
        m_fixture->state()->sendAiMessage();

        SnackBar* notice = SnackBar::current(m_fixture->screen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请先在设置中配置 LLM"));
        QCOMPARE(notice->background(), Theme::color(Theme::orange));
        QCOMPARE(notice->duration(), std::chrono::milliseconds(4000));
        QCOMPARE(m_fixture->model()->terminalContent(), text);
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(6));
        QCOMPARE(m_fixture->gateway.requestCount(), 0);
    }

    void nothingToSend_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("cursor");
        QTest::newRow("empty prompt") << QStringLiteral("> ") << qsizetype(2);
        QTest::newRow("blanks behind the prompt") << QStringLiteral(">    ") << qsizetype(5);
        QTest::newRow("no prompt") << QStringLiteral("AV PEK") << qsizetype(6);
        // The ">" in the middle of a line is not a prompt.
        QTest::newRow("'>' inside a line") << QStringLiteral("X > AV") << qsizetype(6);
        // Offset 1 lies between ">" and the blank, ahead of the text, so "AV" does not count as a
        // request.
        QTest::newRow("cursor on the prompt") << QStringLiteral("> AV") << qsizetype(1);
    }
    void nothingToSend() {
        QFETCH(QString, text);
        QFETCH(qsizetype, cursor);
        // With a configuration in place, the absence of a request and of a notice comes from the
        // text and not from the missing settings.
        configure();
        m_fixture->setText(text, cursor);
        m_fixture->state()->sendAiMessage();
        // Absence cannot be polled for, since it holds at once; two frames give a wrongly sent
        // request or a notice time to show up.
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(m_fixture->model()->terminalContent(), text);
        QCOMPARE(m_fixture->gateway.requestCount(), 0);
        QVERIFY(!SnackBar::current(m_fixture->screen()));
    }

    void requestIsTheTrimmedTextBehindThePrompt() {
        configure();
        m_fixture->setText(QStringLiteral("OLD OUTPUT\n>   AV PEK  "));
        m_fixture->state()->sendAiMessage();
        QTRY_VERIFY(m_fixture->model()->terminalContent().contains(QLatin1String("[AI] done")));
        QCOMPARE(chatMessage(*m_fixture), QStringLiteral("AV PEK"));
        // The blanks are trimmed from the request and its echo only: the typed line keeps them,
        // and the echo follows on a line of its own.
        QVERIFY(m_fixture->model()->terminalContent().startsWith(
            QLatin1String("OLD OUTPUT\n>   AV PEK  \n> [AI] AV PEK\n")));
    }

    // Text behind the cursor is not part of the request and the request's
    // line stays as it was typed: nothing duplicated, nothing moved.
    void requestFromTheMiddleOfALine() {
        configure();
        const QString typed = QStringLiteral("> AV PEK SHA");
        // "HEAD" and its break take 5 characters and "> AV PEK" takes 8, so offset 13 puts the
        // cursor right before " SHA".
        m_fixture->setText(QStringLiteral("HEAD\n") + typed + QStringLiteral("\nTAIL"), 13);
        m_fixture->state()->sendAiMessage();
        QTRY_VERIFY(m_fixture->model()->terminalContent().contains(QLatin1String("[AI] done")));
        QCOMPARE(chatMessage(*m_fixture), QStringLiteral("AV PEK"));
        const QString content = m_fixture->model()->terminalContent();
        // The echo and the answer go below TAIL, at the end of the text, although the cursor stood
        // two lines' worth of text earlier.
        QVERIFY2(content.startsWith(QStringLiteral("HEAD\n") + typed + QStringLiteral("\nTAIL\n")),
                 qPrintable(content));
        QCOMPARE(content.count(QLatin1String("SHA")), 1);
        QVERIFY(content.contains(QLatin1String("\n> [AI] AV PEK\n")));
        QCOMPARE(m_fixture->model()->cursorOffset(), content.size());
    }

    // With confirmation on, Enter or the send button on the placed line runs
    // it as a host command although assistant mode is on; Esc drops what is
    // left. The button and Enter take one path.
    void proposalsRunAndDropWithEscape_data() {
        QTest::addColumn<bool>("button");
        QTest::newRow("Enter") << false;
        QTest::newRow("send button") << true;
    }
    void proposalsRunAndDropWithEscape() {
        QFETCH(bool, button);
        configure();
        QVERIFY(m_fixture->connectSession());
        QCoro::waitFor(m_fixture->model()->setConfirmAssistantCommands(true));
        // Takes the place of the "done" reply from init(), so this request yields three proposals.
        m_fixture->gateway.reply("POST", "/api/v1/chat",
                                 {200, "application/json",
                                  R"({"type":"commands","commands":["AV PEKSHA","DA","XE 2"]})"});
        m_fixture->gateway.reply("POST", "/api/v1/command",
                                 {200, "application/json", R"({"success":true,"text":"OUT"})"});
        m_fixture->model()->toggleAiMode();
        const auto submit = [&] {
            // The window's send button runs the screen's send command.
            if (button)
                m_fixture->state()->keyMap()->action(KeyMap::Command::Send)->trigger();
            else
                m_fixture->press(Qt::Key_Return);
        };
        m_fixture->setText(QStringLiteral("> find"));
        submit();
        // The first proposal is only placed at the prompt here; the last request is still the chat
        // one.
        QTRY_VERIFY(m_fixture->model()->terminalContent().endsWith(QLatin1String("\n> AV PEKSHA")));
        QCOMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/chat"));

        // Emptied so that the count below covers the second submit alone: one request means that
        // AV PEKSHA ran and DA was placed but not run.
        m_fixture->gateway.clearRequests();
        submit();
        QTRY_VERIFY(m_fixture->model()->terminalContent().endsWith(QLatin1String("OUT\n> DA")));
        QCOMPARE(m_fixture->gateway.requestCount(), 1);
        QCOMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/command"));
        // Assistant mode is still on, so the line went to /command because it was a proposal, not
        // because the mode had changed.
        QVERIFY(m_fixture->model()->aiMode());
        QVERIFY(m_fixture->view()->hasFocus());

        // Escape clears the placed DA back to a bare prompt and empties the queue; XE 2 was still
        // waiting there and never reached the screen.
        m_fixture->press(Qt::Key_Escape);
        QVERIFY(m_fixture->model()->terminalContent().endsWith(QLatin1String("OUT\n> ")));
        QVERIFY(m_fixture->model()->proposedCommands().isEmpty());
        QVERIFY(!m_fixture->model()->terminalContent().contains(QLatin1String("XE 2")));
    }

private:
    void configure() {
        m_fixture->model()->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"),
                                                   QStringLiteral("secret"),
                                                   QStringLiteral("model-a")));
    }

    std::unique_ptr<ScreenFixture> m_fixture;
};

QTEST_MAIN(TstSendAiMessage)
#include "tst_send_ai_message.moc"
