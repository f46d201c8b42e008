#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "providers/provider_fixture.h"
#include "screens/find/screen_search.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

using providertest::apiPath;
using providertest::json;
using providertest::makeProvider;
using providertest::openSession;
using namespace std::chrono_literals;

namespace {

const QString kDropped = QStringLiteral("较早的输出已移出回滚区");

// "BIG n" answers n numbered lines, "SLOW" answers late, "HOLD" once `release`
// is set, anything else "OUT".
testsupport::ScriptedReply answer(const testsupport::RecordedRequest& request,
                                  const std::atomic<bool>& release) {
    const QString command = providertest::field(providertest::jsonBody(request), "cmd").trimmed();
    if (command == QLatin1String("HOLD")) {
        // A cap, so a failed test cannot keep the server from shutting down.
        for (int waited = 0; !release && waited < 30'000; waited += 2)
            std::this_thread::sleep_for(2ms);
        return json(R"({"success":true,"text":"HELD OUT"})");
    }
    if (command == QLatin1String("SLOW"))
        return json(R"({"success":true,"text":"SLOW OUT"})", 200, 500ms);
    if (command.startsWith(QLatin1String("BIG "))) {
        QStringList lines;
        for (int i = 1; i <= command.mid(4).toInt(); ++i)
            lines.append(QStringLiteral("L%1").arg(i));
        return json(QByteArray(R"({"success":true,"text":")") + lines.join(u"\\n").toUtf8() +
                    QByteArray(R"("})"));
    }
    return json(R"({"success":true,"text":"OUT"})");
}

} // namespace

// The scrollback limit: the oldest whole lines go once the screen passes it,
// and everything that stands on the text (cursor, pending prompts, the
// selection, find, the place in sight) follows.
class TstTerminalScrollback : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TestGatewayServer> m_server;
    std::unique_ptr<TerminalProvider> m_provider;
    std::shared_ptr<std::atomic<bool>> m_release;

    void run(const QString& command) {
        m_provider->insertAtCursor(command);
        QCoro::waitFor(m_provider->sendCommand());
    }

    // "> OLD1", "OLD2", "> HOLD" waiting for its answer, and a fresh prompt
    // with the cursor behind it.
    QCoro::Task<void> holdBelowTwoLines() {
        m_provider->clearTerminal();
        m_provider->insertAtCursor(QStringLiteral("OLD1\nOLD2\n> HOLD"));
        QCoro::Task<void> held = m_provider->sendCommand();
        [&] {
            QVERIFY(QTest::qWaitFor([&] { return !m_provider->pendingCommands().isEmpty(); }));
        }();
        m_provider->insertPrompt();
        return held;
    }

private slots:
    void init() {
        m_server = std::make_unique<testsupport::TestGatewayServer>();
        m_provider = makeProvider(m_server->baseUrl());
        QVERIFY(openSession(*m_provider, *m_server));
        m_release = std::make_shared<std::atomic<bool>>(false);
        m_server->handle("POST", apiPath("command"),
                         [release = m_release](const testsupport::RecordedRequest& request) {
                             return answer(request, *release);
                         });
        m_provider->setScrollbackLimit(10, 0);
    }

    void cleanup() {
        *m_release = true;
        m_provider.reset();
        m_server.reset();
    }

    void defaultsBoundTheScreen() {
        const TerminalBuffer buffer;
        QCOMPARE(buffer.lineLimit(), 100'000);
        QCOMPARE(buffer.byteLimit(), qsizetype(64) << 20);
    }

    void answers_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<qsizetype>("dropped");
        // The screen holds "> BIG n", n lines and the new prompt.
        QTest::newRow("under the limit") << 3 << 0LL;
        QTest::newRow("at the limit") << 8 << 0LL;
        QTest::newRow("one over") << 9 << 1LL;
        QTest::newRow("longer than the whole limit") << 50 << 42LL;
    }

    void answers() {
        QFETCH(int, lines);
        QFETCH(qsizetype, dropped);
        TerminalView view(m_provider.get());
        ScreenSearch search(m_provider.get());
        search.setQuery(QStringLiteral("L"));
        QVERIFY(QTest::qWaitFor([&] { return search.isComplete(); }));
        run(QStringLiteral("BIG %1").arg(lines));
        QStringList expected{QStringLiteral("> BIG %1").arg(lines)};
        for (int i = 1; i <= lines; ++i)
            expected.append(QStringLiteral("L%1").arg(i));
        expected.append(QStringLiteral("> "));
        const QString kept = expected.mid(dropped).join(u'\n');
        QCOMPARE(m_provider->terminalContent(), kept);
        QCOMPARE(m_provider->buffer().droppedLines(), quint64(dropped));
        QCOMPARE(m_provider->cursorOffset(), kept.size());
        QVERIFY(m_provider->buffer().lineCount() <= 10);
        QCOMPARE(m_provider->takePendingWarning(),
                 dropped > 0 ? std::optional<QString>(kDropped) : std::nullopt);
        // The view and find describe the text that is left.
        QCOMPARE(view.lineIndex().lineCount(), m_provider->buffer().lineCount());
        QCOMPARE(view.lineIndex().textLength(), kept.size());
        QVERIFY(QTest::qWaitFor([&] { return search.isComplete(); }));
        QList<qsizetype> matches;
        for (qsizetype at = kept.indexOf(u'L'); at >= 0; at = kept.indexOf(u'L', at + 1))
            matches.append(at);
        QCOMPARE(search.matches(), matches);
    }

    void warnsOnceARun() {
        run(QStringLiteral("BIG 20"));
        QCOMPARE(m_provider->takePendingWarning(), std::optional<QString>(kDropped));
        run(QStringLiteral("BIG 20"));
        QCOMPARE(m_provider->takePendingWarning(), std::nullopt);
        QCOMPARE(m_provider->buffer().lineCount(), 10);
    }

    // A line whose command waits for its answer is not cut from under it while
    // the text stays within twice the limit; the limit cuts above it, and the
    // rest once the answer is in.
    void pendingPromptHoldsTheCut() {
        run(QStringLiteral("BIG 2")); // "> BIG 2", "L1", "L2", "> "
        m_provider->insertAtCursor(QStringLiteral("SLOW"));
        QCoro::Task<void> slow = m_provider->sendCommand();
        QVERIFY(QTest::qWaitFor([&] { return !m_provider->pendingCommands().isEmpty(); }));
        const qsizetype pendingPrompt = m_provider->pendingCommands().first().promptOffset;
        m_provider->insertPrompt();
        run(QStringLiteral("BIG 12")); // 18 lines: over the limit, within twice
        // Everything above the pending line went; the line and all below it stay.
        QVERIFY(m_provider->terminalContent().startsWith(QStringLiteral("> SLOW\n> BIG 12\nL1\n")));
        QCOMPARE(m_provider->pendingCommands().first().promptOffset, 0);
        QVERIFY(pendingPrompt > 0);
        QCOMPARE(m_provider->buffer().droppedLines(), 3ULL);
        QVERIFY(m_provider->isLinePending(2));

        QCoro::waitFor(std::move(slow));
        QVERIFY(m_provider->pendingCommands().isEmpty());
        QCOMPARE(m_provider->buffer().lineCount(), 10);
        QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("SLOW OUT\n> ")));
        QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
    }

    void pendingPromptHoldsUpToTwiceTheLimit_data() {
        QTest::addColumn<qsizetype>("lineLimit");
        QTest::addColumn<qsizetype>("byteLimit");
        QTest::addColumn<int>("filled");
        QTest::addColumn<bool>("held");
        QTest::addColumn<qsizetype>("dropped");
        // The screen holds the three lines of the setup, the new prompt's
        // "> F", `filled` - 1 more "F" lines and the empty line of the cursor:
        // `filled` + 4 lines, 21 + 2 * `filled` code units.
        QTest::newRow("lines, under the limit") << 10LL << 0LL << 4 << true << 0LL;
        QTest::newRow("lines, over the limit") << 10LL << 0LL << 12 << true << 2LL;
        QTest::newRow("lines, at twice the limit") << 10LL << 0LL << 16 << true << 2LL;
        QTest::newRow("lines, past twice the limit") << 10LL << 0LL << 17 << false << 11LL;
        QTest::newRow("bytes, within twice the limit") << 0LL << 44LL << 11 << true << 2LL;
        QTest::newRow("bytes, past twice the limit") << 0LL << 44LL << 12 << false << 4LL;
    }

    // Past twice the limit the cut no longer stops above a waiting command: its
    // line goes with the oldest, its mark with it, and its answer lands at the
    // cursor.
    void pendingPromptHoldsUpToTwiceTheLimit() {
        QFETCH(qsizetype, lineLimit);
        QFETCH(qsizetype, byteLimit);
        QFETCH(int, filled);
        QFETCH(bool, held);
        QFETCH(qsizetype, dropped);
        m_provider->setScrollbackLimit(lineLimit, byteLimit);
        QCoro::Task<void> hold = holdBelowTwoLines();
        QCOMPARE(m_provider->pendingCommands().size(), 1);
        QCOMPARE(m_provider->pendingCommands().first().promptOffset, 12);

        m_provider->insertAtCursor(QStringLiteral("F\n").repeated(filled));
        const QString& text = m_provider->terminalContent();
        QCOMPARE(m_provider->buffer().droppedLines(), quint64(dropped));
        const qsizetype prompt = m_provider->pendingCommands().first().promptOffset;
        if (held) {
            QVERIFY(prompt >= 0);
            QVERIFY(text.mid(prompt).startsWith(QStringLiteral("> HOLD\n")));
            QVERIFY(!m_provider->buffer().isOverLimit(2));
            // Over the limit, the cut went as far as the waiting line lets it.
            if (m_provider->buffer().isOverLimit())
                QCOMPARE(prompt, 0);
        } else {
            QCOMPARE(prompt, -1);
            QVERIFY2(!text.contains(QStringLiteral("HOLD")), qPrintable(text));
            QVERIFY(!m_provider->buffer().isOverLimit());
        }

        QCOMPARE(m_provider->cursorOffset(), text.size());
        *m_release = true;
        QCoro::waitFor(std::move(hold));
        QVERIFY(m_provider->pendingCommands().isEmpty());
        QVERIFY(m_provider->terminalContent().endsWith(QStringLiteral("F\nHELD OUT\n> ")));
        QVERIFY(!m_provider->buffer().isOverLimit());
    }

    // A flood of answers while one command waits: the screen never holds more
    // than twice the limit, and the waiting answer, its line long gone, is
    // written at the cursor of its moment.
    void floodWhileACommandWaitsStaysBounded() {
        QCoro::Task<void> hold = holdBelowTwoLines();
        qsizetype most = 0;
        QObject::connect(m_provider.get(), &TerminalProvider::changed, m_provider.get(),
                         [&] { most = std::max(most, m_provider->buffer().lineCount()); });
        for (int i = 0; i < 40; ++i)
            run(QStringLiteral("BIG 7")); // 8 lines more each time
        QVERIFY2(most <= 20, qPrintable(QString::number(most)));
        QVERIFY(m_provider->buffer().lineCount() <= 10);
        QCOMPARE(m_provider->pendingCommands().size(), 1);
        QCOMPARE(m_provider->pendingCommands().first().promptOffset, -1);
        QVERIFY(!m_provider->isLinePending(0));

        // The operator goes up to the end of "L6": the answer follows the cursor
        // there, and what stood behind it follows the answer's prompt.
        m_provider->moveCursorVertical(-2);
        m_provider->moveCursorToLineEnd();
        QCOMPARE(m_provider->terminalContent().mid(m_provider->cursorOffset()),
                 QStringLiteral("\nL7\n> "));
        *m_release = true;
        QCoro::waitFor(std::move(hold));
        QVERIFY(m_provider->pendingCommands().isEmpty());
        QVERIFY2(m_provider->terminalContent().endsWith(QStringLiteral("L6\nHELD OUT\n> \nL7\n> ")),
                 qPrintable(m_provider->terminalContent()));
        QVERIFY(m_provider->buffer().lineCount() <= 10);
    }

    // The line the cursor is on is the operator's: the cut stays above it.
    void cursorLineHoldsTheCut() {
        run(QStringLiteral("BIG 2"));
        m_provider->setCursorOffset(8); // the start of "L1"
        for (int i = 0; i < 20; ++i)
            m_provider->insertAtCursor(QStringLiteral("x"));
        m_provider->setScrollbackLimit(2, 0);
        QVERIFY(
            m_provider->terminalContent().startsWith(QStringLiteral("xxxxxxxxxxxxxxxxxxxxL1\n")));
        QCOMPARE(m_provider->cursorOffset(), 20);
    }

    void selectionFollows_data() {
        QTest::addColumn<bool>("inDroppedText");
        QTest::newRow("inside the dropped lines") << true;
        QTest::newRow("below them") << false;
    }

    void selectionFollows() {
        QFETCH(bool, inDroppedText);
        m_provider->setScrollbackLimit(100, 0);
        run(QStringLiteral("BIG 20"));
        TerminalView view(m_provider.get());
        const QString& text = m_provider->terminalContent();
        const qsizetype start =
            text.indexOf(inDroppedText ? QStringLiteral("L2\n") : QStringLiteral("L19\n"));
        view.select(start, start + 3);
        m_provider->setScrollbackLimit(10, 0);
        if (inDroppedText) {
            QVERIFY(!view.selection());
        } else {
            QVERIFY(view.selection());
            const auto [from, to] = *view.selection();
            QCOMPARE(m_provider->terminalContent().mid(from, to - from), QStringLiteral("L19"));
        }
    }

    // Lowered at run time, the limit applies at once, in one notification;
    // the lines in sight stay in sight.
    void loweredAtRunTime() {
        m_provider->setScrollbackLimit(1000, 0);
        run(QStringLiteral("BIG 300"));
        TerminalView view(m_provider.get());
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const qreal lineHeight = view.lineIndex().lineHeight();
        const int top = int(std::lround(250 * lineHeight)); // "L249" at the top
        view.verticalScrollBar()->setValue(top);
        const qsizetype topLine = view.offsetAt(QPoint(TerminalView::inset, TerminalView::inset));
        const QString inSight = m_provider->terminalContent().mid(topLine, 5);
        QSignalSpy changed(m_provider.get(), &TerminalProvider::changed);

        m_provider->setScrollbackLimit(100, 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(m_provider->buffer().lineCount(), 100);
        QVERIFY(m_provider->terminalContent().startsWith(QStringLiteral("L202\n")));
        QCOMPARE(m_provider->cursorOffset(), m_provider->terminalContent().size());
        const qsizetype nowTop = view.offsetAt(QPoint(TerminalView::inset, TerminalView::inset));
        QCOMPARE(m_provider->terminalContent().mid(nowTop, 5), inSight);

        // Lines in sight that are dropped leave the view at the top.
        view.verticalScrollBar()->setValue(int(std::lround(5 * lineHeight)));
        m_provider->setScrollbackLimit(50, 0);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TstTerminalScrollback)
#include "tst_terminal_scrollback.moc"
