/*
 * Checks how small the desktop window may get and how it is brought back to the front. The size
 * test starts the whole app through the harness, once per language, lets the window shrink to its
 * minimum, then measures the controls in both bars against each other. The two bringToFront tests
 * use plain widgets instead, one minimized and one never shown.
 */
#include <QApplication>
#include <QTest>

#include "language/interface_language.h"
#include "main/desktop_window.h"
#include "screens/app_harness.h"
#include "screens/terminal/app_bar.h"
#include "screens/terminal/toolbar.h"

namespace {

// The visible controls of `bar` that hold no visible controls themselves,
// with their places in the bar.
QList<std::pair<QWidget*, QRect>> controls(QWidget* bar) {
    QList<std::pair<QWidget*, QRect>> found;
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        // Asks about visibility relative to the bar, so a control hidden itself or through a
        // parent inside the bar is left out.
        if (!w->isVisibleTo(bar))
            continue;
        bool holdsControls = false;
        for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            holdsControls = holdsControls || child->isVisibleTo(bar);
        // A container's rectangle encloses its children, so listing both would count as an
        // overlap. Positions go through mapTo because a nested control's own position is relative
        // to its direct parent.
        if (!holdsControls)
            found.append({w, QRect(w->mapTo(bar, QPoint(0, 0)), w->size())});
    }
    return found;
}

// The one of its kind that is shown.
template <typename T> T* shown(QWidget* root) {
    for (T* w : root->findChildren<T*>()) {
        // isVisible also needs every ancestor shown, so a bar on a hidden page is passed over.
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

QString name(QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppHarness::applyTheme(); }
    void cleanup() {
        // QTest calls cleanup after every data row too, so English labels do not carry over into
        // the next test.
        InterfaceLanguage::install(InterfaceLanguage::Language::Chinese,
                                   InterfaceLanguage::translationsDirectory(),
                                   [](const QString&) {});
    }

    // Made as small as it goes, the window still shows every control of the
    // app bar and the toolbar whole, none over another; English labels are longer.
    void barsNeverOverlapAtTheSmallestSize_data() {
        QTest::addColumn<InterfaceLanguage::Language>("language");
        QTest::newRow("Chinese") << InterfaceLanguage::Language::Chinese;
        QTest::newRow("English") << InterfaceLanguage::Language::English;
    }
    void barsNeverOverlapAtTheSmallestSize() {
        QFETCH(InterfaceLanguage::Language, language);
        QCOMPARE(InterfaceLanguage::install(language, InterfaceLanguage::translationsDirectory(),
                                            [](const QString&) {}),
                 language);
        AppHarness h;
        h.start();
        QCoro::waitFor(h.model()->preferencesLoaded());
        DesktopWindow::keepMinimumSize(h.app.get());
        QTRY_COMPARE(h.app->minimumSize(), DesktopWindow::minimumSize(h.app.get()));
        // Two empty sizes would also have compared equal above.
        QVERIFY(!h.app->minimumSize().isEmpty());

        // QWidget raises a requested size to the minimum, so asking for less than the minimum
        // yields the smallest window.
        h.app->resize(100, 100);
        QTRY_COMPARE(h.app->size(), h.app->minimumSize());

        auto* appBar = shown<AppBar>(h.app.get());
        auto* toolbar = shown<Toolbar>(h.app.get());
        QVERIFY(appBar && toolbar);
        QVERIFY(!QRect(appBar->mapTo(h.app.get(), QPoint()), appBar->size())
                     .intersects(QRect(toolbar->mapTo(h.app.get(), QPoint()), toolbar->size())));
        for (QWidget* bar : {static_cast<QWidget*>(appBar), static_cast<QWidget*>(toolbar)}) {
            const auto found = controls(bar);
            // Without a lower bound an empty list would pass the loops below unchecked.
            QVERIFY(found.size() >= 5);
            for (qsizetype i = 0; i < found.size(); ++i) {
                QVERIFY2(bar->rect().contains(found[i].second),
                         qPrintable(name(found[i].first) + QStringLiteral(" leaves its bar")));
                // Starting at i + 1 compares each pair once, 10 pairs for 5 controls. Controls
                // that merely touch do not intersect.
                for (qsizetype j = i + 1; j < found.size(); ++j)
                    QVERIFY2(!found[i].second.intersects(found[j].second),
                             qPrintable(name(found[i].first) + QStringLiteral(" over ") +
                                        name(found[j].first)));
            }
        }
    }

    // A second start brings the window back from the task bar and in front.
    void bringToFrontRestoresAndActivates() {
        QWidget window;
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget other;
        other.show();
        other.activateWindow();
        // The other window must hold the activation first, or the last check could pass without
        // bringToFront doing anything.
        QTRY_VERIFY(other.isActiveWindow());
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.isMinimized());

        DesktopWindow::bringToFront(&window);
        QVERIFY(!window.isMinimized());
        QTRY_VERIFY(window.isActiveWindow());
    }

    // Still starting (hidden until its first frame): it shows itself.
    void bringToFrontLeavesAHiddenWindow() {
        QWidget window;
        DesktopWindow::bringToFront(&window);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktop_window.moc"
