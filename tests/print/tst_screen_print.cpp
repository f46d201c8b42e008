// The print command on a shown screen: Ctrl+P opens the preview without
// holding the screen, the selection or the whole screen is what is printed,
// and the terminal's menu offers it.

#include <QAction>
#include <QCoroTask>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "actions/key_map.h"
#include "print/preview_pages.h"
#include "print/print_preview.h"
#include "print/screen_document.h"
#include "providers/terminal_provider.h"
#include "screens/terminal/parts/screen_print.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "support/screen_fixture.h"
#include "support/test_gateway_server.h"

using namespace Qt::StringLiterals;

namespace {

// Four lines: a command, a flight line with class codes, a line with a link, and an open prompt.
// No line feed follows the prompt, so text inserted next lands right behind "> ".
const QString kText = u"> AV PEKSHA\nDS# CA1501 Y0 FA B9\nsee https://a.example/x\n> "_s;

} // namespace

// A view and the key map on a window of their own, with the print part.
struct PrintFixture {
    // The order of the members matters. The model takes the gateway's address when it is built, so
    // the gateway comes first; members are destroyed in reverse, so the window and the view in it
    // go before the model they use.
    testsupport::TestGatewayServer gateway;
    TerminalProvider model{TerminalProvider::Environment{
        gateway.baseUrl(), std::make_shared<InMemoryPreferencesStore>(),
        std::make_shared<InMemoryCredentialStore>()}};
    QWidget window;
    // The view, the key map and the print part are plain pointers handed the window as parent,
    // which deletes them; nothing here may delete them itself.
    TerminalView* view = new TerminalView(&model, &window);
    KeyMap* keys = new KeyMap(&window, &window);
    ScreenPrint* print = new ScreenPrint(&model, view, keys, &window, &window);

    PrintFixture() {
        window.resize(900, 600);
        view->resize(900, 600);
        model.insertAtCursor(kText);
    }
    // This body runs before any member is destroyed, so an open preview goes while the model, the
    // view and the window still exist. Tests may therefore end with the preview open.
    ~PrintFixture() {
        if (print->preview())
            delete print->preview();
    }
};

class TestScreenPrint : public QObject {
    Q_OBJECT

private slots:
    void wholeScreenWithoutSelection() {
        PrintFixture f;
        const auto document = f.print->document();
        QVERIFY(document);
        QCOMPARE(document->printedText(), kText);
    }

    void selectionWhenThereIsOne_data() {
        QTest::addColumn<qsizetype>("anchor");
        QTest::addColumn<qsizetype>("extent");
        // The range runs from offset 16 to 53, so 37 characters: it starts behind the "DS#"
        // marker, crosses a line feed and stops inside the link.
        const qsizetype from = kText.indexOf(u"CA1501"_s);
        const qsizetype to = kText.indexOf(u"/x"_s);
        QTest::newRow("forwards") << from << to;
        QTest::newRow("backwards") << to << from;
    }

    void selectionWhenThereIsOne() {
        QFETCH(qsizetype, anchor);
        QFETCH(qsizetype, extent);
        PrintFixture f;
        f.view->select(anchor, extent);
        const auto document = f.print->document();
        // A selection dragged backwards has its anchor behind its extent. Sorted, both rows ask
        // for the same text.
        const qsizetype from = std::min(anchor, extent);
        const qsizetype to = std::max(anchor, extent);
        QCOMPARE(document->printedText(), kText.mid(from, to - from));
        // Coloured as on the screen: the codes of the flight line stay bold.
        bool bold = false;
        for (const QTextLayout::FormatRange& range : document->formats(0))
            bold = bold || range.format.fontWeight() == QFont::Bold;
        QVERIFY(bold);
    }

    void headerNamesTheAccountAndSession() {
        PrintFixture f;
        // Sets the parameters without connecting, so the header has an account and host to show
        // but says "未连接" for the session. The password must not get into the header.
        f.model.setConnectionParams(u"10.0.0.5"_s, 9000, u"agent7"_s, u"pw"_s, false);
        const QString header = f.print->document()->headerText();
        QVERIFY2(header.contains(u"agent7@10.0.0.5"_s), qPrintable(header));
        QVERIFY2(!header.contains(u"pw"_s), qPrintable(header));
        QVERIFY(header.contains(u"未连接"_s));
    }

    // Opened, not run: the test goes on at once while the preview is shown,
    // and the screen keeps taking text.
    void ctrlPOpensThePreviewWithoutWaitingForIt() {
        PrintFixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(KeyMap::key(KeyMap::Command::Print), QKeySequence(u"Ctrl+P"_s));
        // Triggers the action itself and sends no key press; the shortcut is covered by the
        // comparison above.
        f.keys->action(KeyMap::Command::Print)->trigger();
        PrintPreview* preview = f.print->preview();
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), u"打印预览"_s);
        // Inserted while the preview is visible: a preview that held up its caller would never let
        // the test get here.
        f.model.insertAtCursor(u"DA"_s);
        QVERIFY(f.model.terminalContent().endsWith(u"> DA"_s));

        // A second press while it is open opens no second one.
        f.keys->action(KeyMap::Command::Print)->trigger();
        // The search goes through the window's whole tree of children, so a second preview
        // anywhere below it would be counted.
        QCOMPARE(f.window.findChildren<PrintPreview*>().size(), 1);
        preview->reject();
        // Once dismissed, the print part must report no preview; this may take a turn of the event
        // loop, so it is polled.
        QTRY_VERIFY(!f.print->preview());
    }

    void printedPagesCarryOnlyTheSessionTag() {
        PrintFixture f;
        f.model.setConnectionParams(u"10.0.0.5"_s, 9000, u"agent7"_s, u"pw"_s, false);
        // The answer is set up before connect() sends its request.
        f.gateway.reply(
            "POST", "/api/v1/connect",
            {200, "application/json", R"({"success":true,"session_id":"S9f3c2a7b41d0e6"})"});
        // Runs the event loop until the connect task has finished and gives its result; only then
        // does the model have a session id to print.
        QVERIFY(QCoro::waitFor(f.model.connect()));
        f.keys->action(KeyMap::Command::Print)->trigger();
        const QString header = f.print->document()->headerText();
        // The tag is the first 8 characters and an ellipsis: "S9f3c2a7b41d0e6" becomes
        // "S9f3c2a7…". The second check fails as soon as the ninth character, "b", shows up.
        QVERIFY2(header.contains(u"S9f3c2a7…"_s), qPrintable(header));
        QVERIFY2(!header.contains(u"S9f3c2a7b"_s), qPrintable(header));
    }

    // The preview shows the pages; with SABLO_SCREENSHOT_DIR set, its picture
    // is saved there as print-preview.png.
    void previewShowsThePages() {
        PrintFixture f;
        f.model.setConnectionParams(u"10.0.0.5"_s, 9000, u"agent7"_s, u"pw"_s, false);
        // Clears the fixture's own text. Deleting works at the cursor, so the cursor has to be at
        // the start for the loop to reach an empty screen and end.
        f.model.setCursorOffset(0);
        while (!f.model.terminalContent().isEmpty())
            f.model.deleteAtCursor();
        f.gateway.reply("POST", "/api/v1/connect",
                        {200, "application/json", R"({"success":true,"session_id":"S1"})"});
        QVERIFY(QCoro::waitFor(f.model.connect()));
        QString screen = u"AV PEKSHA/20DEC\n"_s;
        const QStringList flights{u"1 CA1501 DS# FA AA YA BA MA HA KA LA QA GS"_s,
                                  u"2 MU5101 DS! J9 C4 Y0 B2 M5 E1 H3 K2 L2 N1"_s,
                                  u"3 HO1252 DS# F2 A1 Y9 B9 M9 L4 K1 Q2 G1 S3"_s};
        // Eight rounds of three flights make 24 lines; with the command, the fares link, the run
        // of 150 "=" and the prompt the screen has 28.
        for (int day = 0; day < 8; ++day) {
            for (const QString& flight : flights)
                screen += flight + u"\n"_s;
        }
        screen +=
            u"fares: https://fares.example/peksha?d=20DEC\n"_s + QString(150, u'=') + u"\n> "_s;
        f.model.insertAtCursor(screen);
        f.window.resize(1000, 760);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.keys->action(KeyMap::Command::Print)->trigger();
        PrintPreview* preview = f.print->preview();
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        PreviewPages* pages = preview->pages();
        QVERIFY(pages);
        QTRY_VERIFY(pages->pageCount() >= 1);
        // Unset gives an empty string, and the test then ends with the page count checked and no
        // picture written.
        const QString dir = qEnvironmentVariable("SABLO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            preview->resize(1000, 760);
            // Leaves the resized preview time to lay itself out and repaint before it is grabbed.
            QTest::qWait(300);
            QVERIFY(preview->grab().save(dir + u"/print-preview.png"_s));
        }
    }

    // The screen's context menu carries the command.
    void contextMenuOffersPrint() {
        testsupport::ScreenFixture fixture;
        QVERIFY(fixture.start());
        fixture.setText(kText);
        QWidget* viewport = fixture.view()->viewport();
        const QPoint at = fixture.pointAt(3);
        // Sends the whole click, press and release, so the test does not depend on which of the
        // two opens the menu.
        QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
        QMenu* menu = nullptr;
        // The menu may not exist yet right after the click, so each try looks it up again by
        // object name and keeps the pointer for the steps below.
        QVERIFY(QTest::qWaitFor([&] {
            menu = fixture.screen()->findChild<QMenu*>(u"terminalContextMenu"_s);
            return menu && menu->isVisible();
        }));
        QAction* print = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == u"打印"_s)
                print = action;
        }
        QVERIFY(print);
        QVERIFY(print->isEnabled());
        menu->close();
        // The spy sits on the key map's action, not on the menu entry, so it proves that choosing
        // the entry runs the same command as Ctrl+P, and exactly once.
        QSignalSpy printed(fixture.state()->keyMap()->action(KeyMap::Command::Print),
                           &QAction::triggered);
        print->trigger();
        QCOMPARE(printed.count(), 1);
    }
};

QTEST_MAIN(TestScreenPrint)
#include "tst_screen_print.moc"
