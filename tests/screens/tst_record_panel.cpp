// The record panel of one area against the real gateway simulator: it follows
// every answer, places its entries behind the prompt, and holds nothing once
// the session ends or the screen is cleared.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "actions/key_map.h"
#include "language/interface_language.h"
#include "providers/terminal_provider.h"
#include "screens/record/itinerary_print.h"
#include "screens/record/record_follower.h"
#include "screens/record/record_panel.h"
#include "screens/record/record_tree_model.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/terminal/terminal_screen_state.h"
#include "screens/terminal/terminal_view.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "style/theme.h"
#include "support/simulator_process.h"
#include <QDir>

namespace {

// Every row of the tree under its groups, in order.
QStringList rowTexts(const QAbstractItemModel* model) {
    // The model has two levels, groups and their rows. Group titles are left out, and of each row
    // just the first column is read.
    QStringList texts;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int r = 0; r < model->rowCount(group); ++r)
            texts.append(model->index(r, 0, group).data().toString());
    }
    return texts;
}

// Empty when no row names the flight, so a contains() check on the result fails instead of passing
// by chance.
QString segmentRow(const QAbstractItemModel* model) {
    for (const QString& text : rowTexts(model)) {
        if (text.contains(QLatin1String("CZ3249")))
            return text;
    }
    return {};
}

// The widget Tab moves to from `from`, by the window's focus chain.
QWidget* nextTabStop(QWidget* from) {
    // The focus chain is a ring, so the walk ends when it is back at `from`, with null if nothing
    // else takes Tab. Widgets inside `from` are passed over, since they are still part of the
    // place Tab is leaving.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !from->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

} // namespace

// Each test has its own simulator process, model and window, connected by init(). type() sends an
// entry and waits until the command is done, so the panel can be checked right after it without
// polling. Entries placed by the panel itself go out through sendPlaced().
class TestRecordPanel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hiddenUntilTheFirstRecordDisplay();
    void itsWidgetsComeWhenFirstNeeded_data();
    void itsWidgetsComeWhenFirstNeeded();
    void sellNamesEndShowLocatorAndConfirmedSeats();
    void cancelFromThePanelPlacesTheEntryThenUpdates();
    void anotherKindOfAnswerMarksItNotRefreshed();
    void disconnectAndClearEmptyIt();
    void recentRecordsPlaceTheirRetrieval();
    void toggleIsRememberedAndF6MovesTheKeys();
    void refusedStatusIsInTheErrorColour();
    void ctrlPInThePanelPrintsTheItinerary();
    void rowsAreNamedForAssistiveTechnology();
    void nearTimeLimitCarriesAWarningMark();

private:
    void type(const QString& entry);
    void sendPlaced();
    // Borrowed from the screen, so it is valid between init() and cleanup().
    RecordPanel* panel() const { return m_screen->state()->recordPanel(); }

    std::unique_ptr<testsupport::SimulatorProcess> m_simulator;
    // Shared with the model, so that a test can read what was saved.
    std::shared_ptr<InMemoryPreferencesStore> m_prefs;
    std::unique_ptr<TerminalProvider> m_model;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child widget, and gone once cleanup() resets the window.
    TerminalScreen* m_screen = nullptr;
};

void TestRecordPanel::init() {
    m_simulator = std::make_unique<testsupport::SimulatorProcess>();
    // Port 0 lets the system pick a free one, so runs side by side do not collide; base() then
    // gives the address for the model.
    QVERIFY2(m_simulator->start({QStringLiteral("--port"), QStringLiteral("0")}),
             "the gateway simulator did not start");
    m_prefs = std::make_shared<InMemoryPreferencesStore>();
    TerminalProvider::Environment environment;
    environment.gatewayUrl = m_simulator->base();
    environment.preferences = m_prefs;
    environment.credentials = std::make_shared<InMemoryCredentialStore>();
    m_model = std::make_unique<TerminalProvider>(std::move(environment));
    // Awaited before the screen is made, because the screen takes from the preferences whether its
    // panel was hidden.
    QCoro::waitFor(m_model->preferencesLoaded());
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_screen = new TerminalScreen(m_model.get(), m_window.get());
    layout->addWidget(m_screen);
    m_window->resize(1100, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Exposed is not yet active, and the focus checks need an active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_model->setConnectionParams(QStringLiteral("10.0.0.5"), 350, QStringLiteral("demo"),
                                 QStringLiteral("demo123"), false);
    // A failed connection ends init(), and QTest then skips the test itself.
    QVERIFY(QCoro::waitFor(m_model->connect()));
}

// The order matters: the screen works on the model through a plain pointer, so the window goes
// first. The model goes before the simulator, so that the gateway is still there while the model
// is taken down.
void TestRecordPanel::cleanup() {
    m_window.reset();
    m_model.reset();
    m_simulator.reset();
}

// Returns when sendCommand() has finished, which lets the next line look at the answer.
void TestRecordPanel::type(const QString& entry) {
    m_model->insertAtCursor(entry);
    QCoro::waitFor(m_model->sendCommand());
}

// For text that is already behind the prompt. Using type() here would add to the entry the panel
// placed.
void TestRecordPanel::sendPlaced() {
    QCoro::waitFor(m_model->sendCommand());
}

void TestRecordPanel::hiddenUntilTheFirstRecordDisplay() {
    QVERIFY(panel()->isHidden());
    type(QStringLiteral("AV PEKSHA/20DEC"));
    type(QStringLiteral("SD1Y2"));
    // Neither an availability display nor the answer to a sell is a display of the record; the
    // answer to the names, below, is the first.
    QVERIFY(panel()->isHidden());
    type(QStringLiteral("NM1ZHANG/SAN 1LI/SI"));
    QVERIFY(panel()->isVisible());
    QCOMPARE(panel()->announcement(), QStringLiteral("记录已更新"));
    // The terminal keeps the keys; the panel does not take them by showing.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_screen->state()->terminalView()));
}

// The two ways to the first showing differ in who has the keys afterwards: asking for the panel
// moves them to the tree, while a record that arrives leaves them in the terminal.
void TestRecordPanel::itsWidgetsComeWhenFirstNeeded_data() {
    QTest::addColumn<bool>("byShortcut");
    QTest::addColumn<bool>("treeTakesTheKeys");
    QTest::newRow("the panel's shortcut") << true << true;
    QTest::newRow("a record display") << false << false;
}

// Made only when wanted, the panel is then whole: in the accessibility tree,
// after the terminal in the Tab order, with the keys where they belong.
void TestRecordPanel::itsWidgetsComeWhenFirstNeeded() {
    QFETCH(bool, byShortcut);
    QFETCH(bool, treeTakesTheKeys);
    TerminalView* view = m_screen->state()->terminalView();
    // Not just hidden: the tree does not exist yet, which the search by name on the next line
    // confirms.
    QVERIFY(!panel()->isBuilt());
    QVERIFY(!m_screen->findChild<QTreeView*>(QStringLiteral("recordTree")));
    type(QStringLiteral("AV PEKSHA/20DEC"));
    // An answer that holds no record must not cause the widgets to be made.
    QVERIFY(!panel()->isBuilt());

    if (byShortcut)
        QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    else
        type(QStringLiteral("RT K3VN8D"));

    auto* tree = m_screen->findChild<QTreeView*>(QStringLiteral("recordTree"));
    QVERIFY(tree);
    QVERIFY(panel()->isVisible());
    QVERIFY(tree->isVisible());
    // Widgets made late are appended to the end of the focus chain, so their place right after the
    // terminal has to be set on purpose and is checked here.
    QVERIFY(panel()->isAncestorOf(nextTabStop(view)));
    QWidget* expected = treeTakesTheKeys ? static_cast<QWidget*>(tree) : view;
    QCOMPARE(QApplication::focusWidget(), expected);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(panel());
    QVERIFY(shown);
    QStringList names;
    // Collects the name of every direct child with the Tree role. Comparing the whole list shows
    // that there is exactly one and that it carries its name.
    for (int i = 0; i < shown->childCount(); ++i) {
        if (QAccessibleInterface* child = shown->child(i);
            child && child->role() == QAccessible::Tree)
            names.append(child->text(QAccessible::Name));
    }
    QCOMPARE(names, QStringList{QStringLiteral("订座记录")});
    if (!byShortcut)
        QCOMPARE(panel()->announcement(), QStringLiteral("记录已更新"));
    // Closed again, the keys come home to the terminal.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(panel()->isHidden());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
}

// Follows one booking from the sell to the locator. Two seats are sold as DK2 and must read HK2
// once "@" has ended the record.
void TestRecordPanel::sellNamesEndShowLocatorAndConfirmedSeats() {
    type(QStringLiteral("AV PEKSHA/20DEC"));
    type(QStringLiteral("SD1Y2"));
    type(QStringLiteral("NM1ZHANG/SAN 1LI/SI"));
    QVERIFY(segmentRow(panel()->treeModel()).contains(QLatin1String(" DK2 ")));
    type(QStringLiteral("CT 13800000000"));
    type(QStringLiteral("TKTL/1200/18DEC/PEK001"));
    // Before the record is ended the host has given no locator, so the label says that the record
    // is new.
    QCOMPARE(panel()->findChild<QLabel*>(QStringLiteral("recordLocator"))->text(),
             QStringLiteral("新记录"));
    type(QStringLiteral("@"));

    const std::optional<BookingRecordModel>& record = panel()->follower()->record();
    QVERIFY(record);
    // The host makes up the locator, so the test can check just its length and that the answer on
    // the screen names the same one.
    QCOMPARE(record->locator.size(), 6);
    QVERIFY(
        m_model->terminalContent().contains(record->locator + QStringLiteral(" -EOT SUCCESSFUL")));
    QCOMPARE(panel()->findChild<QLabel*>(QStringLiteral("recordLocator"))->text(),
             QStringLiteral("PNR ") + record->locator);
    QVERIFY2(segmentRow(panel()->treeModel()).contains(QLatin1String(" HK2 ")),
             qPrintable(segmentRow(panel()->treeModel())));
    QVERIFY(!panel()->isStaleShown());

    // What the host stored reads the same when retrieved again.
    const BookingRecordModel ended = *record;
    // This places the RT entry and sends nothing; sendPlaced() below does that. `ended` is a copy,
    // so the retrieval cannot change what it is compared with.
    panel()->retrieveAgain();
    QVERIFY(m_model->terminalContent().endsWith(QStringLiteral("> RT ") + ended.locator));
    sendPlaced();
    QCOMPARE(panel()->follower()->record()->segments, ended.segments);
    QCOMPARE(panel()->follower()->record()->passengers, ended.passengers);
}

void TestRecordPanel::cancelFromThePanelPlacesTheEntryThenUpdates() {
    type(QStringLiteral("RT K3VN8D"));
    // Looked up by the number the host gave the element, not by its row in the tree.
    const QModelIndex contact = panel()->treeModel()->indexOfElement(5);
    QVERIFY(contact.data().toString().contains(QLatin1String("CT 13900000002")));
    // The contact is element 5: shown with the elements before it, as the host numbers them.
    panel()->treeView()->setCurrentIndex(contact);
    panel()->cancelSelectedElement();
    QVERIFY2(m_model->terminalContent().endsWith(QStringLiteral("> XE 5")),
             qPrintable(m_model->terminalContent().right(40)));
    // The entry is placed but not sent, so the record must still hold the contact.
    QVERIFY(panel()->follower()->record()->element(5)->text.startsWith(QLatin1String("CT ")));
    sendPlaced();
    // The host's answer makes the change: the header says Changed, and the contact is gone from
    // the record as well as from the rows.
    const std::optional<BookingRecordModel>& record = panel()->follower()->record();
    QCOMPARE(int(record->header), int(BookingRecordModel::Header::Changed));
    QVERIFY(record->elementsOf(RecordElementKind::Contact).isEmpty());
    QVERIFY(!rowTexts(panel()->treeModel()).join(u'\n').contains(QLatin1String("13900000002")));

    // The office line and group rows cannot be cancelled.
    panel()->treeView()->setCurrentIndex(panel()->treeModel()->index(0, 0));
    // Row 0 of the top level is a group, which has no element number to put behind XE.
    QVERIFY(!panel()->findChild<QToolButton*>(QStringLiteral("recordCancelElement"))->isEnabled());
}

void TestRecordPanel::anotherKindOfAnswerMarksItNotRefreshed() {
    type(QStringLiteral("AV PEKSHA/20DEC"));
    type(QStringLiteral("SD1Y2"));
    type(QStringLiteral("NM1ZHANG/SAN"));
    // A display that changes nothing leaves the record as it is, unmarked.
    type(QStringLiteral("AV PEKSHA/21DEC"));
    QVERIFY(!panel()->isStaleShown());
    // A sell answers its segment only: the record may have changed.
    type(QStringLiteral("AV PEKSHA/20DEC"));
    type(QStringLiteral("SD1Y1"));
    QVERIFY(panel()->isStaleShown());
    // The old display is kept and marked, not patched: two segments are sold by now, but one is
    // shown until RT brings both.
    QCOMPARE(panel()->follower()->record()->segments.size(), 1);
    // Another display of the record brings it up to date.
    type(QStringLiteral("RT"));
    QVERIFY(!panel()->isStaleShown());
    QCOMPARE(panel()->follower()->record()->segments.size(), 2);
}

void TestRecordPanel::disconnectAndClearEmptyIt() {
    type(QStringLiteral("RT K3VN8D"));
    QVERIFY(panel()->follower()->record());
    QCOMPARE(panel()->follower()->recent().size(), 1);
    // Ending the session must empty all the panel holds: the record, its rows, the list of recent
    // records and the mark for a stale display.
    QCoro::waitFor(m_model->disconnect());
    QVERIFY(!panel()->follower()->record());
    QCOMPARE(panel()->treeModel()->rowCount(), 0);
    QCOMPARE(panel()->recentView()->model()->rowCount(), 0);
    QVERIFY(!panel()->isStaleShown());

    // Clearing the screen is checked apart from disconnecting, so a new session and another record
    // are needed first.
    QVERIFY(QCoro::waitFor(m_model->connect()));
    type(QStringLiteral("RT MXR7QP"));
    QVERIFY(panel()->follower()->record());
    m_model->clearTerminal();
    QVERIFY(!panel()->follower()->record());
    QCOMPARE(panel()->recentView()->model()->rowCount(), 0);
    // Nothing of the record went to the preferences.
    for (const QString& key : {RecordPanel::visibleKey}) {
        // A key that was never written reads as empty, which passes as well.
        const QString value = m_prefs->getString(key).value_or(QString());
        QVERIFY(!value.contains(QLatin1String("MXR7QP")));
    }
}

void TestRecordPanel::recentRecordsPlaceTheirRetrieval() {
    type(QStringLiteral("RT K3VN8D"));
    type(QStringLiteral("RT T9HW2C"));
    type(QStringLiteral("RT K3VN8D"));
    QAbstractItemModel* recent = panel()->recentView()->model();
    // Three retrievals of two records make two rows: the repeated K3VN8D moves back to the top and
    // is not listed twice.
    QCOMPARE(recent->rowCount(), 2);
    QVERIFY(recent->index(0, 0).data().toString().startsWith(
        QLatin1String("K3VN8D  LIU/YANG CHEN/JING  ")));
    QVERIFY(recent->index(1, 0).data().toString().startsWith(QLatin1String("T9HW2C  ZHAO/LEI  ")));

    // The entry typed above is already in the text, so the placement is measured as one more than
    // this count.
    const qsizetype typed = m_model->terminalContent().count(QStringLiteral("> RT T9HW2C"));
    panel()->recentView()->setFocus();
    panel()->recentView()->setCurrentIndex(recent->index(1, 0));
    QTest::keyClick(panel()->recentView(), Qt::Key_Return);
    QVERIFY2(m_model->terminalContent().endsWith(QStringLiteral("> RT T9HW2C")),
             qPrintable(m_model->terminalContent().right(40)));
    // Placed once, for the operator to send from the terminal.
    QCOMPARE(m_model->terminalContent().count(QStringLiteral("> RT T9HW2C")), typed + 1);
    // The keys go to the terminal with the entry, so that Enter there can send it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_screen->state()->terminalView()));
}

void TestRecordPanel::toggleIsRememberedAndF6MovesTheKeys() {
    QAction* toggle = m_screen->state()->keyMap()->action(KeyMap::Command::RecordPanel);
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QTest::keyClick(m_screen->state()->terminalView(), Qt::Key_R,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(panel()->isVisible());
    QVERIFY(panel()->isAncestorOf(QApplication::focusWidget()));
    // While the panel is visible, F6 goes back and forth between terminal and tree.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_screen->state()->terminalView()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(panel()->treeView()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(panel()->isHidden());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_screen->state()->terminalView()));
    // Polled for, because the preference may be saved after the key press has returned.
    QTRY_COMPARE(m_prefs->getString(RecordPanel::visibleKey).value_or(QString()),
                 QStringLiteral("false"));
    // Hidden by the operator, it stays hidden when a record arrives.
    type(QStringLiteral("RT K3VN8D"));
    QVERIFY(panel()->isHidden());
    // Hiding concerns the view alone; the follower goes on reading the answers, so the panel is up
    // to date when shown again.
    QVERIFY(panel()->follower()->record());

    // The next screen of the same preferences starts with it hidden as well.
    TerminalScreen second(m_model.get(), nullptr);
    type(QStringLiteral("RT T9HW2C"));
    QVERIFY(second.state()->recordPanel()->isHidden());

    // Hidden, F6 runs saved shortcut 6 again.
    QSignalSpy shortcut6(m_screen->state()->keyMap()->action(KeyMap::runShortcut(5)),
                         &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(shortcut6.size(), 1);
}

void TestRecordPanel::refusedStatusIsInTheErrorColour() {
    type(QStringLiteral("RT T9HW2C"));
    const QModelIndex cancelled = panel()->treeModel()->indexOfElement(2);
    const QModelIndex changed = panel()->treeModel()->indexOfElement(3);
    QVERIFY(cancelled.data().toString().contains(QLatin1String("HX1")));
    // An HX status is drawn in red.
    QCOMPARE(cancelled.data(Qt::ForegroundRole).value<QColor>(), QColor(0xF4, 0x43, 0x36));
    // An invalid value means that the model sets no colour, and the view uses its own.
    QVERIFY(!changed.data(Qt::ForegroundRole).isValid()); // TK: the panel's own colour
    type(QStringLiteral("I"));
    type(QStringLiteral("RT K3VN8D"));
    QCOMPARE(panel()->treeModel()->indexOfElement(4).data(Qt::ForegroundRole).value<QColor>(),
             QColor(0x00, 0xFF, 0x00)); // RR
}

void TestRecordPanel::ctrlPInThePanelPrintsTheItinerary() {
    type(QStringLiteral("RT K3VN8D"));
    panel()->treeView()->setFocus();
    QTest::keyClick(panel()->treeView(), Qt::Key_P, Qt::ControlModifier);
    // The key press returns with the preview still open, so the test can look at the dialog and
    // must close it itself.
    QPrintPreviewDialog* preview = panel()->itineraryPrint()->preview();
    QVERIFY(preview);
    // The screen's own print did not open besides it.
    QVERIFY(!m_window->findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview")));
    preview->close();
}

// Reads the tree as a screen reader would. Elements are named by number and text, and group titles
// such as 旅客 have to be there as well.
void TestRecordPanel::rowsAreNamedForAssistiveTechnology() {
    type(QStringLiteral("RT K3VN8D"));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(panel()->treeView());
    QVERIFY(tree);
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("订座记录"));
    QStringList names;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* child = tree->child(i);
        if (child && child->role() == QAccessible::TreeItem)
            names.append(child->text(QAccessible::Name));
    }
    QVERIFY2(names.contains(QStringLiteral("5. CT 13900000002")), qPrintable(names.join(u'|')));
    QVERIFY2(names.contains(QStringLiteral("旅客")), qPrintable(names.join(u'|')));
}

void TestRecordPanel::nearTimeLimitCarriesAWarningMark() {
    type(QStringLiteral("RT K3VN8D"));
    const QModelIndex limit = panel()->treeModel()->indexOfElement(6);
    QVERIFY(limit.data().toString().contains(QLatin1String("TKTL/1200/")));
    // By the real clock, noon tomorrow is at least twelve hours away, so there is no mark yet.
    QVERIFY(!limit.data(RecordTreeModel::WarningRole).toBool());
    // The sample's time limit is tomorrow at noon: seen from 10:01 it is near.
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    // The time is captured by value, as the panel keeps calling the clock after this line. From
    // 10:01 to 12:00 is 1 hour 59 minutes, just under the limit of two hours.
    panel()->setClock([tomorrow] { return QDateTime(tomorrow.date(), QTime(10, 1)); });
    const QModelIndex near = panel()->treeModel()->indexOfElement(6);
    QVERIFY(near.data(RecordTreeModel::WarningRole).toBool());
    QVERIFY(!near.data(Qt::DecorationRole).value<QIcon>().isNull());
    // Translated the same way as in the model, so the comparison also holds when the English texts
    // are installed.
    QVERIFY(
        near.data(Qt::AccessibleTextRole)
            .toString()
            .endsWith(QCoreApplication::translate("RecordTreeModel", "（出票时限不足 2 小时）")));
    // From 9:59 there are 2 hours and 1 minute left, so the mark must go again.
    panel()->setClock([tomorrow] { return QDateTime(tomorrow.date(), QTime(9, 59)); });
    QVERIFY(!panel()->treeModel()->indexOfElement(6).data(RecordTreeModel::WarningRole).toBool());

    // The README's pictures: SABLO_SCREENSHOT_DIR names the folder (and
    // SABLO_SCREENSHOT_LANG=en takes the English texts).
    const QString dir = qEnvironmentVariable("SABLO_SCREENSHOT_DIR");
    // An ordinary run ends here; what follows makes pictures and checks just that they were saved.
    if (dir.isEmpty())
        return;
    // Half past ten leaves 1 hour 30 minutes, so the picture shows the warning mark.
    panel()->setClock([tomorrow] { return QDateTime(tomorrow.date(), QTime(10, 30)); });
    panel()->treeView()->setCurrentIndex(near);
    // Gives the window time to paint the new mark and selection before it is grabbed.
    QTest::qWait(200);
    QDir().mkpath(dir);
    const bool english = qEnvironmentVariable("SABLO_SCREENSHOT_LANG") == u"en";
    QVERIFY(m_window->grab().save(dir + (english ? QStringLiteral("/record-panel-english.png")
                                                 : QStringLiteral("/record-panel-chinese.png"))));
}

// Written out in place of QTEST_MAIN because the theme and the language have to be set between
// making the application and building the first window.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // An unset and an empty variable count the same here, as they do for the pictures: no folder,
    // no theme.
    if (!qEnvironmentVariableIsEmpty("SABLO_SCREENSHOT_DIR"))
        Theme::apply(app);
    // The translations are read from the folder named by SABLO_BUILD_DIR, so that must be set too
    // for an English run. Problems are reported as warnings in the test's output.
    if (qEnvironmentVariable("SABLO_SCREENSHOT_LANG") == u"en")
        InterfaceLanguage::install(
            InterfaceLanguage::Language::English,
            qEnvironmentVariable("SABLO_BUILD_DIR") + QStringLiteral("/data/translations"),
            [](const QString& problem) { qWarning("%s", qPrintable(problem)); });
    TestRecordPanel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_record_panel.moc"
