/*
 * Checks that a link whose label or address may mislead is first put to the operator in a message
 * box, and opens only if the operator says so. The tests start from LinkConfirmation::ask(), from
 * launchUrl() or from keys in the terminal view, find the box with openQuestion() and answer it. A
 * RecordingOpener stands in for the system's opener, and its list of addresses is the outcome they
 * compare. Question and opening are coroutines, so results are polled for, and init() empties the
 * shared list before each test.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "providers/terminal_provider.h"
#include "screens/terminal/parts/link_confirmation.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/link_opener.h"
#include "support/terminal_text_model.h"
#include "view/terminal_view.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Records what it is asked to open; opens nothing.
class RecordingOpener : public LinkOpener {
public:
    QList<QUrl> opened;
    // Agrees to every address, so an empty list afterwards means that the question stopped the
    // link and not this check.
    QCoro::Task<bool> canOpen(QUrl) override { co_return true; }
    QCoro::Task<bool> open(QUrl url) override {
        opened.append(url);
        co_return true;
    }
};

// Searches the top-level windows, as the box is a window of its own. A box that was answered but
// not yet deleted is hidden and does not count, so null means that no question is open.
QMessageBox* openQuestion() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == LinkConfirmation::objectName && box->isVisible())
            return box;
    }
    return nullptr;
}

// The stores live in memory, so a test neither reads nor changes the settings and credentials of
// the person who runs it.
std::unique_ptr<TerminalProvider> makeModel() {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = u"https://127.0.0.1:9/api/v1"_s;
    environment.preferences = std::make_shared<InMemoryPreferencesStore>();
    environment.credentials = std::make_shared<InMemoryCredentialStore>();
    return std::make_unique<TerminalProvider>(std::move(environment));
}

} // namespace

class TstLinkConfirmation : public QObject {
    Q_OBJECT

    std::shared_ptr<RecordingOpener> m_opener = std::make_shared<RecordingOpener>();

private slots:
    // Registered once for the whole run. The test object shares ownership, so it can read the list
    // at any time.
    void initTestCase() { LinkOpener::registerInstance(m_opener); }
    void init() { m_opener->opened.clear(); }

    void questionShowsThePunycodeTargetAndDefaultsToCancel() {
        QWidget parent;
        parent.show();
        bool answered = false;
        // Starts as true, the opposite of what is expected, so the last check passes only if ask()
        // really returned false.
        bool chosen = true;
        auto ask = [&]() -> QCoro::Task<void> {
            chosen = co_await LinkConfirmation::ask(&parent, u"https://\u0430pple.com/x"_s);
            answered = true;
        };
        // A QCoro task starts at once and runs on after its Task object is dropped. It writes to
        // locals of this test, so the test must wait for answered before it returns.
        ask();
        QTRY_VERIFY(openQuestion());
        QMessageBox* box = openQuestion();
        QCOMPARE(box->informativeText(), u"https://xn--pple-43d.com/x"_s);
        QCOMPARE(box->defaultButton()->text(), u"取消"_s);
        // Esc and Enter thus end in the same refusal.
        QCOMPARE(box->escapeButton(), box->defaultButton());
        QVERIFY(box->findChild<QPushButton*>(u"openLinkButton"_s));
        // Enter on the default button, as a hurried operator would: nothing opens.
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY(answered);
        QVERIFY(!chosen);
    }

    // What the operator does in the dialog decides whether the link opens;
    // a link that tells the truth opens without a question.
    void launchUrlAsksForLinksThatMayLie_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("answer"); // "open", "cancel", "escape"
        QTest::addColumn<bool>("opens");
        QTest::newRow("honest label")
            << u"官网"_s << u"https://bank.example/"_s << false << QString() << true;
        // The label is itself an address and names another host than the target, which calls for
        // the question.
        QTest::newRow("lying label, opened")
            << u"https://bank.example/"_s << u"https://evil.example/"_s << true << u"open"_s
            << true;
        QTest::newRow("lying label, cancelled")
            << u"https://bank.example/"_s << u"https://evil.example/"_s << true << u"cancel"_s
            << false;
        // Label and target are equal here; what misleads is the part before the "@", a user name
        // that looks like the host. The real host is evil.example.
        QTest::newRow("user name, Esc")
            << u"https://bank.example@evil.example/"_s << u"https://bank.example@evil.example/"_s
            << true << u"escape"_s << false;
        // There is no label to compare with, so the host's letters alone must bring up the
        // question.
        QTest::newRow("keyboard or reader without a label, IDN")
            << QString() << u"https://\u0430pple.com/"_s << true << u"open"_s << true;
    }

    void launchUrlAsksForLinksThatMayLie() {
        QFETCH(QString, shown);
        QFETCH(QString, url);
        QFETCH(bool, asks);
        QFETCH(QString, answer);
        QFETCH(bool, opens);
        auto model = makeModel();
        TerminalScreen screen(model.get(), nullptr);
        screen.resize(800, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        screen.state()->launchUrl(url, shown);
        if (asks) {
            QTRY_VERIFY(openQuestion());
            QMessageBox* box = openQuestion();
            if (answer == u"open")
                box->findChild<QPushButton*>(u"openLinkButton"_s)->click();
            else if (answer == u"cancel")
                box->findChild<QPushButton*>(u"cancelLinkButton"_s)->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QVERIFY(!openQuestion());
        }
        if (opens) {
            QTRY_COMPARE(m_opener->opened.size(), 1);
            QCOMPARE(m_opener->opened.first(), QUrl(url));
        } else {
            // Once the box is gone, a short wait gives a late opening time to happen; its absence
            // cannot be polled for.
            QTRY_VERIFY(!openQuestion());
            QTest::qWait(20);
            QCOMPARE(m_opener->opened.size(), 0);
        }
    }

    // The keyboard reaches the same question: Alt+Up to the link, Enter.
    void keyboardOpensThroughTheSameQuestion() {
        auto model = testsupport::modelWithText(
            u"> DA\n[https://bank.example/refund](https://evil.example/x)\n> "_s, -1);
        TerminalScreen screen(model.get(), nullptr);
        screen.resize(800, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TerminalView* view = screen.state()->terminalView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
        QVERIFY(view->chosenAction());
        // The view hands over the target of the link, not the address written in its label.
        QCOMPARE(view->chosenAction()->url, u"https://evil.example/x"_s);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(openQuestion());
        QCOMPARE(openQuestion()->informativeText(), u"https://evil.example/x"_s);
        QTest::keyClick(openQuestion(), Qt::Key_Escape);
        QTRY_VERIFY(!openQuestion());
        QTest::qWait(20);
        QCOMPARE(m_opener->opened.size(), 0);
        QCOMPARE(model->terminalContent().endsWith(u"> "_s), true); // nothing placed
    }
};

QTEST_MAIN(TstLinkConfirmation)
#include "tst_link_confirmation.moc"
