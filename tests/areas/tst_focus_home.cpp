// The keys come home: whatever of the window closes, the terminal of the area
// in front has them again, so a command typed next lands there.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <QTemporaryDir>

#include "areas/area_host.h"
#include "areas/work_areas.h"
#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/settings/settings_screen.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/settings_preferences_store.h"
#include "style/theme.h"
#include "support/work_area_models.h"
#include "workspace/debounced_preferences_store.h"

namespace {

// The whole window, its layout kept in a settings file of its own.
struct Harness {
    QTemporaryDir folder;
    std::shared_ptr<DebouncedPreferencesStore> layout = std::make_shared<DebouncedPreferencesStore>(
        std::make_shared<SettingsPreferencesStore>(folder.filePath(QStringLiteral("prefs.ini"))));
    std::unique_ptr<OrvexApp> app;

    Harness() {
        app = std::make_unique<OrvexApp>(
            testsupport::modelsOn(QStringLiteral("http://127.0.0.1:9/api/v1")), layout,
            std::make_shared<Desk>(std::make_shared<InMemoryPreferencesStore>(),
                                   std::make_shared<InMemoryCredentialStore>()));
        app->resize(900, 560);
        app->show();
    }
    PageStack* pages() const { return app->pages(); }
    template <typename T = QWidget> T* find(const QString& name) const {
        return app->findChild<T*>(name);
    }
};

} // namespace

class TstFocusHome : public QObject {
    Q_OBJECT

    std::unique_ptr<Harness> h;

    TerminalView* frontView() const { return h->app->homeScreen()->state()->terminalView(); }
    SettingsScreen* page() const {
        return qobject_cast<SettingsScreen*>(h->pages()->currentWidget());
    }
    void startWithAreas(int count) {
        h = std::make_unique<Harness>();
        QVERIFY(QTest::qWaitForWindowExposed(h->app.get()));
        for (int i = 1; i < count; ++i)
            QVERIFY(h->app->areas()->newArea());
        h->app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h->app.get()));
        QTRY_COMPARE(QApplication::focusWidget(), frontView());
        // The screens' first frames give their views the focus once more; past those.
        QTest::qWait(100);
    }
    // Types into whatever has the keys, as the operator would.
    void typeAway(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

private slots:
    void initTestCase() { Theme::apply(*qApp); }
    void cleanup() { h.reset(); }

    // The settings page, however it is left; with two areas the second one,
    // in front, gets the keys.
    void keysComeHomeAfterTheSettingsPage_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("areas");
        QTest::newRow("Save") << "save" << 1;
        QTest::newRow("Cancel") << "cancel" << 1;
        QTest::newRow("Esc") << "escape" << 1;
        QTest::newRow("back arrow") << "back" << 1;
        QTest::newRow("Save, second area in front") << "save" << 2;
        QTest::newRow("back arrow, second area in front") << "back" << 2;
    }
    void keysComeHomeAfterTheSettingsPage() {
        QFETCH(QString, way);
        QFETCH(int, areas);
        startWithAreas(areas);
        QTest::mouseClick(h->find<QAbstractButton>("settingsButton"), Qt::LeftButton);
        QVERIFY(page());
        if (way == u"save") {
            const QList<std::pair<const char*, QString>> fields = {
                {"baseUrl", QStringLiteral("https://llm.example/v1")},
                {"apiKey", QStringLiteral("sk-test")},
                {"model", QStringLiteral("model-a")}};
            for (const auto& [name, text] : fields)
                QTest::keyClicks(page()->findChild<QLineEdit*>(name), text);
            QTest::mouseClick(page()->findChild<QAbstractButton*>("saveButton"), Qt::LeftButton);
        } else if (way == u"cancel") {
            QTest::mouseClick(page()->findChild<QAbstractButton*>("cancelButton"), Qt::LeftButton);
        } else if (way == u"escape") {
            page()->findChild<QLineEdit*>("baseUrl")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(page()->findChild<QAbstractButton*>("backButton"), Qt::LeftButton);
        }
        QTRY_COMPARE(h->pages()->currentWidget(), h->app->homePage());
        QTRY_COMPARE(QApplication::focusWidget(), frontView());
        TerminalProvider* model = h->app->homeScreen()->state()->terminalProvider();
        typeAway(QStringLiteral("da"));
        QVERIFY2(model->terminalContent().endsWith(QLatin1String("da")),
                 qPrintable(model->terminalContent()));
    }

    // A menu of the window closed without a choice gives the keys back too;
    // one whose item opens a text field leaves them there.
    void keysComeHomeAfterAMenu() {
        startWithAreas(2);
        auto* more = h->find<QAbstractButton>("moreButton");
        more->setFocus(); // as Tab would leave it
        QTest::mouseClick(more, Qt::LeftButton);
        QMenu* menu = h->find<QMenu>("appBarMenu");
        QTRY_VERIFY(menu->isVisible());
        // The menu is made at the first press: whole, and only once.
        QCOMPARE(menu->actions().size(), 3);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        // The offscreen platform gives the window no activation back after a
        // popup, so the window's own focus widget is what the keys will reach.
        QTRY_COMPARE(h->app->focusWidget(), frontView());
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(more->findChildren<QMenu*>().size(), 1);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QTRY_COMPARE(h->app->focusWidget(), frontView());

        // The rename item of a tab's menu opens the name field, which keeps the keys.
        AreaBar* bar = h->app->areas()->host()->bar();
        QTabBar* tabs = bar->tabBar();
        QContextMenuEvent request(QContextMenuEvent::Mouse, tabs->tabRect(0).center(),
                                  tabs->mapToGlobal(tabs->tabRect(0).center()));
        QApplication::sendEvent(tabs, &request);
        QMenu* tabMenu = h->find<QMenu>("areaMenu");
        QTRY_VERIFY(tabMenu && tabMenu->isVisible());
        // As a chosen item does: the menu closes, then its item runs.
        tabMenu->close();
        tabMenu->findChild<QAction*>("renameAreaItem")->trigger();
        QTRY_VERIFY(bar->nameField());
        QTest::qWait(50);
        QCOMPARE(h->app->focusWidget(), bar->nameField());
    }
};

QTEST_MAIN(TstFocusHome)
#include "tst_focus_home.moc"
