#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

#include "models/llm_config.h"
#include "providers/terminal_provider.h"
#include "screens/common/after_frame.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "support/screen_fixture.h"

using testsupport::ScreenFixture;

namespace {

const QString kMarker = QStringLiteral("\u200B");

// Three prompt lines; offset 7 is behind "> " on the second one.
const QString kLines = QStringLiteral("> AB\n> CDE\n> F");

// Adds up the regions a widget repaints.
class PaintSpy : public QObject {
public:
    PaintSpy(QWidget* widget, QRegion& painted) : m_painted(painted) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QRegion& m_painted;
};

} // namespace

class TstTerminalInput : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_fixture = std::make_unique<ScreenFixture>();
        QVERIFY(m_fixture->start());
    }
    void cleanup() { m_fixture.reset(); }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<qsizetype>("expectedCursor");
        QTest::addColumn<bool>("expectedInsertMode");

        const int none = Qt::NoModifier;
        QTest::newRow("left") << int(Qt::Key_Left) << none << false << kLines << qsizetype(6)
                              << true;
        QTest::newRow("shift+left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << false
                                    << kLines << qsizetype(6) << true;
        QTest::newRow("left repeated")
            << int(Qt::Key_Left) << none << true << kLines << qsizetype(6) << true;
        QTest::newRow("right") << int(Qt::Key_Right) << none << false << kLines << qsizetype(8)
                               << true;
        QTest::newRow("ctrl+right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << false
                                    << kLines << qsizetype(8) << true;
        QTest::newRow("up") << int(Qt::Key_Up) << none << false << kLines << qsizetype(2) << true;
        QTest::newRow("down") << int(Qt::Key_Down) << none << false << kLines << qsizetype(13)
                              << true;
        QTest::newRow("home") << int(Qt::Key_Home) << none << false << kLines << qsizetype(5)
                              << true;
        QTest::newRow("end") << int(Qt::Key_End) << none << false << kLines << qsizetype(10)
                             << true;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << false << kLines << qsizetype(2)
                                 << true;
        QTest::newRow("page down")
            << int(Qt::Key_PageDown) << none << false << kLines << qsizetype(13) << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << false
                                << QStringLiteral("> AB\n> DE\n> F") << qsizetype(7) << true;
        QTest::newRow("alt+delete") << int(Qt::Key_Delete) << int(Qt::AltModifier) << false
                                    << QStringLiteral("> AB\n> DE\n> F") << qsizetype(7) << true;
        QTest::newRow("insert") << int(Qt::Key_Insert) << none << false << kLines << qsizetype(7)
                                << false;
    }

    // Each listed key becomes its model operation and never reaches the field.
    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, expectedText);
        QFETCH(qsizetype, expectedCursor);
        QFETCH(bool, expectedInsertMode);

        m_fixture->setText(kLines, 7);
        m_fixture->press(Qt::Key(key), Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);

        TerminalProvider* model = m_fixture->model();
        QCOMPARE(model->terminalContent(), expectedText);
        QCOMPARE(model->cursorOffset(), expectedCursor);
        QCOMPARE(model->insertMode(), expectedInsertMode);
        QCOMPARE(m_fixture->hiddenInput()->text(), kMarker);
        QCOMPARE(m_fixture->hiddenInput()->cursorPosition(), 1);
    }

    void enterSendsTheCommand() {
        QVERIFY(m_fixture->connectSession());
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV"));
        QTRY_VERIFY(m_fixture->model()->terminalContent().endsWith(QLatin1String("> AV")));
        m_fixture->press(Qt::Key_Return);
        QTRY_COMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/command"));
        QVERIFY(m_fixture->gateway.lastRequest().body.contains("\"AV\""));
        QVERIFY(m_fixture->hiddenInput()->hasFocus());
    }

    // In assistant mode Enter goes to the assistant, also without a configuration.
    void enterInAssistantModeNeverSendsACommand() {
        QVERIFY(m_fixture->connectSession());
        TerminalProvider* model = m_fixture->model();
        model->toggleAiMode();
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV PEK"));
        QTRY_VERIFY(model->terminalContent().endsWith(QLatin1String("> AV PEK")));
        const QString before = model->terminalContent();
        const int requestsBefore = m_fixture->gateway.requestCount();

        m_fixture->press(Qt::Key_Enter);
        QVERIFY(m_fixture->waitFrames(2));

        QCOMPARE(model->terminalContent(), before);
        QCOMPARE(m_fixture->gateway.requestCount(), requestsBefore);
        QVERIFY(model->commandHistory().isEmpty());
        SnackBar* notice = SnackBar::current(m_fixture->screen());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("请先在设置中配置 LLM"));
    }

    void enterInAssistantModeWithConfigurationAsksTheAssistant() {
        m_fixture->gateway.reply("POST", "/api/v1/chat",
                                 {200, "application/json", R"({"type":"explain","message":"ok"})"});
        QVERIFY(m_fixture->connectSession());
        TerminalProvider* model = m_fixture->model();
        model->setLlmConfig(LlmConfig(QStringLiteral("https://llm.example/v1"), QStringLiteral("k"),
                                      QStringLiteral("m")));
        model->toggleAiMode();
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("AV PEK"));
        QTRY_VERIFY(model->terminalContent().endsWith(QLatin1String("> AV PEK")));
        m_fixture->press(Qt::Key_Return);
        QTRY_VERIFY(model->terminalContent().contains(QLatin1String("[AI] ok")));
        QCOMPARE(m_fixture->gateway.lastRequest().path, QByteArray("/api/v1/chat"));
        QVERIFY(model->commandHistory().isEmpty());
    }

    void textOfOneEventIsOneInsertion() {
        m_fixture->setText(QStringLiteral("> "));
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->press(Qt::Key_A, Qt::NoModifier, QStringLiteral("ab"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> ab"));
        QVERIFY(m_fixture->waitFrames(1));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(4));
        QCOMPARE(m_fixture->hiddenInput()->text(), kMarker);
        QCOMPARE(m_fixture->hiddenInput()->cursorPosition(), 1);
    }

    void typedCharactersKeepTheirOrder() {
        m_fixture->setText(QStringLiteral("> "));
        m_fixture->press(Qt::Key_D);
        m_fixture->press(Qt::Key_A);
        m_fixture->press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        m_fixture->press(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> da 1"));
    }

    // Nothing reaches the model while an input method composes; the commit
    // arrives as one insertion.
    void compositionWaitsForTheCommit() {
        m_fixture->setText(QStringLiteral("> "));
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->compose(QStringLiteral("ni"));
        QVERIFY(m_fixture->waitFrames(3));
        // Part of the text committed while the rest is still composed.
        m_fixture->composeAfterCommit(QStringLiteral("你"), QStringLiteral("hao"));
        QVERIFY(m_fixture->waitFrames(3));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> "));

        m_fixture->commit(QStringLiteral("好"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> 你好"));
        QVERIFY(m_fixture->waitFrames(2));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture->hiddenInput()->text(), kMarker);
    }

    // Waiting for frames (focus return, a scroll that stays put, composition
    // retries) repaints no more of the terminal than the blinking cursor bar.
    void frameWaitsDoNotRepaintTheText() {
        QString text;
        // Short enough that the scroll has nowhere to go.
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("%1 CA1501 PEK SHA\n").arg(i);
        m_fixture->setText(text + QStringLiteral("> "));
        QVERIFY(m_fixture->waitFrames(2));
        QWidget* viewport = m_fixture->view()->viewport();
        QRegion painted;
        PaintSpy spy(viewport, painted);

        m_fixture->state()->ensureFocus();
        m_fixture->state()->scrollCursorToComfort();
        m_fixture->compose(QStringLiteral("ni"));
        // Frames of the hidden row only: waitFrames would repaint the screen.
        QWidget* row = m_fixture->hiddenInput()->parentWidget();
        for (int i = 0; i < 4; ++i) {
            bool drawn = false;
            afterNextFrame(row, [&drawn] { drawn = true; });
            QTRY_VERIFY(drawn);
        }
        QVERIFY2(painted.boundingRect().width() <= 6 && painted.boundingRect().height() <= 22,
                 qPrintable(QStringLiteral("painted %1x%2")
                                .arg(painted.boundingRect().width())
                                .arg(painted.boundingRect().height())));
        m_fixture->commit(QStringLiteral("你"));
        QTRY_COMPARE(m_fixture->model()->terminalContent(), text + QStringLiteral("> 你"));
    }

    void backspaceIsOneBackspacePerKeyDown() {
        m_fixture->setText(QStringLiteral("> abc"));
        QSignalSpy changed(m_fixture->model(), &TerminalProvider::changed);
        m_fixture->press(Qt::Key_Backspace);
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> ab"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_fixture->hiddenInput()->text(), kMarker);

        m_fixture->press(Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> a"));
        m_fixture->press(Qt::Key_Backspace, Qt::NoModifier, QString(), true);
        QTRY_COMPARE(m_fixture->model()->terminalContent(), QStringLiteral("> "));
        QCOMPARE(changed.count(), 3);
    }

    // Key-up events change nothing.
    void keyReleaseIsIgnored() {
        m_fixture->setText(kLines, 7);
        QTest::keyRelease(m_fixture->hiddenInput(), Qt::Key_Left);
        QCOMPARE(m_fixture->model()->cursorOffset(), qsizetype(7));
    }

private:
    std::unique_ptr<ScreenFixture> m_fixture;
};

QTEST_MAIN(TstTerminalInput)
#include "tst_terminal_input.moc"
