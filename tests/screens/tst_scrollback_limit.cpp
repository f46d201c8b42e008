// A lowered scrollback limit cuts the screen at once, and the first cut of a
// run tells the operator so, also when it was made while a page covered the
// screen and that page put up a notice of its own before it closed.

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/common/snack_bar.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "services/settings_preferences_store.h"
#include "style/theme.h"
#include "support/work_area_models.h"
#include "workspace/debounced_preferences_store.h"
#include "workspace/workspace.h"

namespace {

const QString kDropped = QStringLiteral("较早的输出已移出回滚区");

// Each line ends with a break, so lines(3000) leaves the insertion point on an empty line below
// "L2999".
QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("L%1\n").arg(i);
    return text;
}

} // namespace

class TstScrollbackLimit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Theme::apply(*qApp); }

    void loweredLimitTellsOfTheCut_data() {
        QTest::addColumn<bool>("underPage");
        QTest::newRow("screen in sight") << false;
        QTest::newRow("under a page that says something as it closes") << true;
    }
    void loweredLimitTellsOfTheCut() {
        QFETCH(bool, underPage);
        // Declared before the app, so it is destroyed after it and the folder of the preferences
        // file outlives the store that writes there.
        QTemporaryDir folder;
        OrvexApp app(
            testsupport::modelsOn(QStringLiteral("http://127.0.0.1:9/api/v1")),
            std::make_shared<DebouncedPreferencesStore>(std::make_shared<SettingsPreferencesStore>(
                folder.filePath(QStringLiteral("prefs.ini")))),
            std::make_shared<Desk>(std::make_shared<InMemoryPreferencesStore>(),
                                   std::make_shared<InMemoryCredentialStore>()));
        app.resize(900, 560);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        TerminalProvider* model = app.workspaces().first()->model();
        QCoro::waitFor(model->preferencesLoaded());
        model->insertAtCursor(lines(3000));
        // The insertion itself must raise no notice, or the wait at the end could be met by that
        // one instead of by the cut.
        QVERIFY(!SnackBar::current(&app));

        // Made without a parent: the covered row hands it to the page stack, the other row has to
        // delete it itself.
        auto* page = new QWidget;
        if (underPage)
            app.pages()->push(page);
        // waitFor returns once the change has finished, and the line count is then compared
        // without a retry, so the cut has to be done by that time.
        QCoro::waitFor(ScrollbackLimit::change(model, ScrollbackLimit::minimumLines));
        QCOMPARE(model->buffer().lineCount(), ScrollbackLimit::minimumLines);
        if (underPage) {
            SnackBar::show(page, QStringLiteral("配置已保存"));
            app.pages()->pop();
        } else {
            delete page;
        }
        // The text is compared once, as soon as some notice is current, so in the covered row the
        // page's own notice must not be the one found here.
        QTRY_VERIFY(SnackBar::current(&app));
        QCOMPARE(SnackBar::current(&app)->text(), kDropped);
    }
};

QTEST_MAIN(TstScrollbackLimit)
#include "tst_scrollback_limit.moc"
