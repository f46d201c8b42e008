// A long, busy session against the gateway simulator with latency jitter and
// one request in five failing: many commands in flight while the operator
// keeps typing. Every answer and every error must be written exactly once,
// the journal must lead a view to the text, and no typed character may be lost.
#include "providers/provider_fixture.h"
#include "support/journal_replay.h"
#include "support/simulator_process.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Under the sanitizers every step costs several times more; the count can
// also be set from outside for a longer run.
int commandCount() {
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("SABLO_SOAK_COMMANDS", &ok);
    if (ok && fromEnvironment > 0)
        return fromEnvironment;
    return 1000;
}

// The command that Enter would send now: from the ">" that begins the line
// back from the cursor, up to the cursor, trimmed.
QString pendingCommand(const TerminalProvider& provider) {
    const QString& text = provider.terminalContent();
    qsizetype at = provider.cursorOffset();
    while (at > 0) {
        at = text.lastIndexOf(QLatin1Char('>'), at - 1);
        if (at <= 0 || text.at(at - 1) == QLatin1Char('\n'))
            break;
    }
    if (at < 0)
        return QString();
    return text.mid(at + 1, provider.cursorOffset() - at - 1).trimmed();
}

// Runs a model operation without waiting, counting it until it has finished.
QCoro::Task<void> tracked(QCoro::Task<void> operation, int& outstanding, int& most) {
    most = std::max(most, ++outstanding);
    co_await std::move(operation);
    --outstanding;
}

} // namespace

class TstSessionSoak : public QObject {
    Q_OBJECT

private slots:
    void commandsUnderFaultsAndTyping();
};

void TstSessionSoak::commandsUnderFaultsAndTyping() {
    const int commands = commandCount();
    testsupport::SimulatorProcess simulator;
    QVERIFY2(
        simulator.start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--latency"),
                         QStringLiteral("2"), QStringLiteral("--jitter"), QStringLiteral("40"),
                         QStringLiteral("--fail"), QStringLiteral("0.2"), QStringLiteral("--seed"),
                         QStringLiteral("18")}),
        "the gateway simulator did not start");
    const auto model = providertest::makeProvider(simulator.base());
    TerminalProvider& provider = *model;

    // Connecting may meet an injected failure too.
    provider.setConnectionParams(QStringLiteral("10.0.0.5"), 350, QStringLiteral("demo"),
                                 QStringLiteral("demo123"), false);
    for (int attempt = 0; attempt < 20 && !provider.isConnected(); ++attempt)
        QCoro::waitFor(provider.connect());
    QVERIFY(provider.isConnected());
    // The banner request may still be out; let it land before the count starts.
    QTest::qWait(200);
    provider.clearTerminal();
    const QByteArray logBefore = simulator.stderrText();

    testsupport::JournalReplay replay(provider);
    QString firstProblem;
    int notifications = 0;
    QObject::connect(&provider, &TerminalProvider::changed, &provider, [&] {
        // The replay compares the whole text: often enough to catch a bad edit
        // among the few since the last look, seldom enough to stay quick.
        if (++notifications % 16 != 0 || !firstProblem.isEmpty())
            return;
        firstProblem = replay.check();
    });

    // Every character that stays typed, and where it went.
    QList<QPair<qsizetype, QChar>> typed;
    auto type = [&](QChar c) {
        typed.append({provider.cursorOffset(), c});
        provider.insertAtCursor(QString(c));
    };

    QRandomGenerator random(1818);
    int outstanding = 0;
    int mostOutstanding = 0;
    QList<QString> sent;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= commands; ++i) {
        const QString command = QStringLiteral("xe %1").arg(i);
        if (random.bounded(5) == 0) {
            // Picked from a sheet: echoed and sent without touching the prompt.
            sent.append(command);
            tracked(provider.sendDirectCommand(command), outstanding, mostOutstanding);
        } else {
            // A fresh prompt, then the command typed key by key; answers land
            // between the keys, at the cursor, as they arrive.
            provider.insertPrompt();
            for (const QChar c : command) {
                if (random.bounded(10) == 0) {
                    provider.insertAtCursor(QStringLiteral("q"));
                    provider.backspace();
                }
                type(c);
                if (random.bounded(3) == 0)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const QString pending = pendingCommand(provider);
            if (!pending.isEmpty())
                sent.append(pending);
            tracked(provider.sendCommand(), outstanding, mostOutstanding);
        }
        // Six requests at most go out at once; keep a few more queued.
        while (outstanding > 12)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY2(firstProblem.isEmpty(), qPrintable(firstProblem));
    }
    QTRY_VERIFY_WITH_TIMEOUT(outstanding == 0, 60000);
    const qint64 elapsedMs = clock.elapsed();

    const QString problem = replay.check();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(firstProblem.isEmpty(), qPrintable(firstProblem));
    const QString& text = provider.terminalContent();
    QCOMPARE(provider.cursorOffset(), text.size());

    // Nothing typed was moved or overwritten: answers only ever land behind it.
    for (const auto& [position, c] : typed) {
        QVERIFY2(position < text.size() && text.at(position) == c,
                 qPrintable(QStringLiteral("typed '%1' lost at %2").arg(c).arg(position)));
    }

    // Every answer and every error written exactly once.
    static const QRegularExpression cancelled(QStringLiteral("^OK - ELEMENT (\\d+) CANCELLED$"));
    QMap<QString, int> answered;
    int otherAnswers = 0;
    int statusErrors = 0;
    int brokenAnswers = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const auto match = cancelled.match(line);
        if (match.hasMatch())
            ++answered[QStringLiteral("xe ") + match.captured(1)];
        else if (line == QLatin1String("ILLEGAL ENTRY") || line == QLatin1String("OK - CANCELLED"))
            ++otherAnswers;
        else if (line == QLatin1String("ERROR: HTTP 500: simulated gateway failure"))
            ++statusErrors;
        else if (line.startsWith(QLatin1String("ERROR: Command failed: the answer is not valid")))
            ++brokenAnswers;
        else if (line.startsWith(QLatin1String("ERROR: ")))
            QFAIL(qPrintable(QStringLiteral("unexpected error line: ") + line));
    }
    for (auto it = answered.cbegin(); it != answered.cend(); ++it) {
        QVERIFY2(it.value() == 1,
                 qPrintable(QStringLiteral("%1 answered %2 times").arg(it.key()).arg(it.value())));
        QVERIFY2(sent.contains(it.key()), qPrintable(it.key() + QStringLiteral(" never sent")));
    }

    // The simulator's log says which commands it failed on purpose.
    auto injected = [&](const char* note) {
        const QByteArray log = simulator.stderrText().mid(logBefore.size());
        int count = 0;
        for (const QByteArray& line : log.split('\n'))
            if (line.contains(" /api/v1/command ") && line.contains(note))
                ++count;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(injected("injected failure: HTTP 500"), statusErrors, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(injected("injected failure: malformed JSON"), brokenAnswers, 5000);
    QCOMPARE(answered.size() + otherAnswers + statusErrors + brokenAnswers, sent.size());
    // Faults happened, commands overlapped, and most still got through whole.
    QVERIFY(statusErrors > 0 && brokenAnswers > 0);
    QVERIFY(mostOutstanding > 6);
    QVERIFY(answered.size() > commands / 2);
    qInfo("%d commands (%lld sent, up to %d at once) in %lld ms: %lld answered, %d other answers, "
          "%d + %d failures",
          commands, static_cast<long long>(sent.size()), mostOutstanding,
          static_cast<long long>(elapsedMs), static_cast<long long>(answered.size()), otherAnswers,
          statusErrors, brokenAnswers);
}

QTEST_GUILESS_MAIN(TstSessionSoak)
#include "tst_session_soak.moc"
