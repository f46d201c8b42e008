#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_screen_state.h"
#include "support/screen_fixture.h"
#include "view/terminal_view.h"

using namespace std::chrono_literals;
using testsupport::ScreenFixture;

namespace {

// The first line is what the operator selects; the command goes out from the last.
const QString kText = QStringLiteral("> AV PEKSHA 15DEC\n> IG");
const QString kAnswer = QStringLiteral("IGNORED - WORK AREA CLEARED");

} // namespace

// The selection stays on the characters the operator selected while the
// text around it changes.
class TstTerminalSelection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScreenFixture> f;

private slots:
    void init() {
        f = std::make_unique<ScreenFixture>();
        QVERIFY(f->start());
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void cleanup() { f.reset(); }

    // A command's answer is written at the cursor wherever it stands when the
    // answer arrives. Written inside the selection it ends the selection, so
    // Ctrl+C never copies an answer the operator did not select; written at
    // either end it stays outside.
    void answerAtTheCursorNeverJoinsTheSelection_data() {
        QTest::addColumn<qsizetype>("cursor");
        QTest::addColumn<QString>("copied"); // empty: no selection is left
        // The operator selects "PEKSHA" (offsets 5 to 11).
        QTest::newRow("inside") << qsizetype(8) << QString();
        QTest::newRow("at its start") << qsizetype(5) << QStringLiteral("PEKSHA");
        QTest::newRow("at its end") << qsizetype(11) << QStringLiteral("PEKSHA");
        QTest::newRow("before it") << qsizetype(2) << QStringLiteral("PEKSHA");
    }
    void answerAtTheCursorNeverJoinsTheSelection() {
        QFETCH(qsizetype, cursor);
        QFETCH(QString, copied);
        f->gateway.reply("POST", "/api/v1/command",
                         {200, "application/json",
                          QByteArray(R"({"success":true,"text":")") + kAnswer.toUtf8() + "\"}",
                          400ms});
        QVERIFY(f->connectSession());
        f->setText(kText);
        TerminalProvider* model = f->model();
        f->press(Qt::Key_Return);

        // While the answer is on its way, the operator places the cursor and
        // selects around it.
        model->setCursorOffset(cursor);
        f->drag(5, 11);
        QTRY_VERIFY(f->state()->hasTerminalSelection());
        QCOMPARE(model->cursorOffset(), cursor);
        QTRY_VERIFY_WITH_TIMEOUT(model->terminalContent().contains(kAnswer), 5000);

        QTest::keyClick(f->view(), Qt::Key_C, Qt::ControlModifier);
        if (copied.isEmpty()) {
            QCOMPARE(f->view()->selection(), std::nullopt);
            QVERIFY(!f->state()->hasTerminalSelection());
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        } else {
            QVERIFY(f->view()->selection());
            QCOMPARE(QApplication::clipboard()->text(), copied);
        }
        QVERIFY(!QApplication::clipboard()->text().contains(kAnswer));
    }

    // Text removed from under the selection ends it; text removed or typed
    // elsewhere leaves it on its characters.
    void editsAroundTheSelection_data() {
        QTest::addColumn<qsizetype>("cursor");
        QTest::addColumn<QString>("typed"); // \b: Backspace
        QTest::addColumn<QString>("copied");
        QTest::newRow("typed before it")
            << qsizetype(2) << QStringLiteral("XY") << QStringLiteral("PEKSHA");
        QTest::newRow("typed behind it")
            << qsizetype(-1) << QStringLiteral("XY") << QStringLiteral("PEKSHA");
        QTest::newRow("erased before it")
            << qsizetype(4) << QStringLiteral("\b") << QStringLiteral("PEKSHA");
        QTest::newRow("erased from it") << qsizetype(7) << QStringLiteral("\b") << QString();
    }
    void editsAroundTheSelection() {
        QFETCH(qsizetype, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, copied);
        f->setText(kText, cursor);
        f->drag(5, 11);
        QTRY_VERIFY(f->state()->hasTerminalSelection());
        TerminalProvider* model = f->model();
        for (QChar c : typed) {
            if (c == u'\b')
                model->backspace();
            else
                model->insertAtCursor(QString(c));
        }
        QTest::keyClick(f->view(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 copied.isEmpty() ? QStringLiteral("before") : copied);
        QCOMPARE(f->view()->selection().has_value(), !copied.isEmpty());
    }
};

QTEST_MAIN(TstTerminalSelection)
#include "tst_terminal_selection.moc"
