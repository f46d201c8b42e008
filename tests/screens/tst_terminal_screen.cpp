#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <memory>

#include "providers/terminal_provider.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"

namespace {

// Nothing here reaches the gateway: no session is opened.
std::unique_ptr<TerminalProvider> makeModel() {
    TerminalProvider::Environment environment;
    environment.gatewayUrl = QStringLiteral("https://127.0.0.1:9/api/v1");
    environment.preferences = std::make_shared<InMemoryPreferencesStore>();
    environment.credentials = std::make_shared<InMemoryCredentialStore>();
    return std::make_unique<TerminalProvider>(std::move(environment));
}

TerminalView* viewOf(const TerminalScreen& screen) {
    return screen.findChild<TerminalView*>();
}

} // namespace

// A screen is given its session model; nothing is looked up around it.
class TstTerminalScreen : public QObject {
    Q_OBJECT

private slots:
    // Two screens side by side, each on its own model, in no scope: keys
    // typed into one, and its commands, reach only that one's model.
    void eachScreenWorksOnItsOwnModel() {
        auto first = makeModel();
        auto second = makeModel();
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* left = new TerminalScreen(first.get(), &window);
        auto* right = new TerminalScreen(second.get(), &window);
        row->addWidget(left);
        row->addWidget(right);
        window.resize(1200, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(left->state()->terminalProvider(), first.get());
        QCOMPARE(right->state()->terminalProvider(), second.get());

        viewOf(*left)->setFocus();
        QTest::keyClicks(viewOf(*left), QStringLiteral("AV"));
        QVERIFY(first->terminalContent().endsWith(QStringLiteral("AV")));
        QVERIFY(!second->terminalContent().contains(QStringLiteral("AV")));

        viewOf(*right)->setFocus();
        QTest::keyClick(viewOf(*right), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(second->aiMode());
        QVERIFY(!first->aiMode());
        QTest::keyClicks(viewOf(*right), QStringLiteral("x"));
        QVERIFY(second->terminalContent().endsWith(QStringLiteral("x")));
        QVERIFY(first->terminalContent().endsWith(QStringLiteral("AV")));
    }
};

QTEST_MAIN(TstTerminalScreen)
#include "tst_terminal_screen.moc"
