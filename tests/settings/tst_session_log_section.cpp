// The preferences dialog's session log page, driven through its controls.

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "screens/app_harness.h"
#include "screens/preferences/preferences_dialog.h"
#include "screens/settings/session_log_section.h"
#include "sessionlog/session_log_settings.h"

// Takes the URLs the desktop would be asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // setUrlHandler is given this method's name as a string and calls it through the meta-object
    // system, so it must stay a slot named open that takes a QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// The first tests go through the whole dialog, from opening to OK and opening again. The later
// ones use less: stored values are read straight from the preferences, and the section is built on
// its own to check its button and its signal. The applied settings are static, so they are reset
// around each test.
class TstSessionLogSection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppHarness> h;

    // Null once the dialog has closed. The helpers below use the result directly and need it open.
    PreferencesDialog* page() const { return h->app->findChild<PreferencesDialog*>(); }
    QCheckBox* enabledBox() const { return page()->findChild<QCheckBox*>("sessionLogEnabled"); }
    QSpinBox* daysBox() const { return page()->findChild<QSpinBox*>("sessionLogDays"); }
    QPushButton* saveButton() const {
        return page()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }
    // Opens the dialog by a direct call instead of its key, so no focus or active window is
    // needed.
    void openPage() {
        PreferencesDialog::showFor(h->model(), h->app->homeScreen());
        QVERIFY(page());
    }
    // Types over the old number and confirms that the box took it, so a value outside its range
    // would fail here and not in a later check.
    void setDays(int days) {
        QSpinBox* box = daysBox();
        box->selectAll();
        QTest::keyClicks(box, QString::number(days));
        QCOMPARE(box->value(), days);
    }
    std::optional<QString> stored(const char* key) const {
        return h->prefs->getString(QString::fromLatin1(key));
    }

private slots:
    // Leaves the harness unstarted. A test that needs the program starts it; the one that reads
    // stored values works on the preferences alone.
    void init() {
        SessionLogSettings::apply(SessionLogSettings{});
        h = std::make_unique<AppHarness>();
    }
    void cleanup() {
        h.reset();
        SessionLogSettings::apply(SessionLogSettings{});
    }

    // Off by default, 90 days, and nothing applied or stored until OK.
    void offByDefaultUntilSaved() {
        h->start();
        openPage();
        QVERIFY(!enabledBox()->isChecked());
        QCOMPARE(daysBox()->value(), 90);
        enabledBox()->click();
        setDays(30);
        QCOMPARE(SessionLogSettings::applied(), SessionLogSettings{});
        // An absent key gives an empty optional. This is stricter than reading "false": nothing
        // may have been written at all.
        QVERIFY(!stored("session_log_enabled"));
        QVERIFY(!stored("session_log_days"));
    }

    // Stored on OK under its own keys, applied at once, shown on the next opening.
    void savedAppliedAndShownAgain() {
        h->start();
        openPage();
        enabledBox()->click();
        setDays(30);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The dialog's disappearance shows that OK has been carried out, so the checks below read
        // directly.
        QTRY_VERIFY(!page());

        QCOMPARE(SessionLogSettings::applied(), (SessionLogSettings{true, 30}));
        QCOMPARE(stored("session_log_enabled"), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(stored("session_log_days"), std::optional<QString>(QStringLiteral("30")));

        // Puts the applied settings back to the defaults, so what the dialog shows next must come
        // from the stored values.
        SessionLogSettings::apply(SessionLogSettings{});
        openPage();
        // Waits for the stored values to reach the controls; the days are then read once.
        QTRY_VERIFY(enabledBox()->isChecked());
        QCOMPARE(daysBox()->value(), 30);

        // Turned off again: stored as off, the log stops.
        enabledBox()->click();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!page());
        // Turning the log off keeps the 30 days, ready for when it is turned on again.
        QCOMPARE(SessionLogSettings::applied(), (SessionLogSettings{false, 30}));
        QCOMPARE(stored("session_log_enabled"), std::optional<QString>(QStringLiteral("false")));
    }

    // Stored values that make no sense read as the defaults.
    void unreadableStoredValuesGiveTheDefaults_data() {
        // The two values are judged separately: bad days become 90 and leave the switch as stored,
        // and a bad switch leaves the days alone.
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("expectedEnabled");
        QTest::addColumn<int>("expectedDays");
        QTest::newRow("as stored") << "true"
                                   << "7" << true << 7;
        QTest::newRow("not a number") << "true"
                                      << "many" << true << 90;
        QTest::newRow("zero days") << "true"
                                   << "0" << true << 90;
        QTest::newRow("negative") << "false"
                                  << "-5" << false << 90;
        // Too large a number gives the default of 90 and is not cut down to the largest allowed
        // one.
        QTest::newRow("too many") << "true"
                                  << "100000" << true << 90;
        // "yes" does not count as on, while the 10 stored beside it is kept.
        QTest::newRow("enabled not true") << "yes"
                                          << "10" << false << 10;
    }

    void unreadableStoredValuesGiveTheDefaults() {
        QFETCH(QString, enabled);
        QFETCH(QString, days);
        QFETCH(bool, expectedEnabled);
        QFETCH(int, expectedDays);
        QCoro::waitFor(h->prefs->setString(QStringLiteral("session_log_enabled"), enabled));
        QCoro::waitFor(h->prefs->setString(QStringLiteral("session_log_days"), days));
        // load is called directly on the preferences, so neither a dialog nor a started program
        // takes part.
        QCOMPARE(SessionLogSettings::load(*h->prefs),
                 (SessionLogSettings{expectedEnabled, expectedDays}));
    }

    // The button opens the log folder, made first so there is something to open.
    void buttonOpensTheFolder() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Only the parent exists at this point. The folder itself is left for the section to
        // create, which the last check confirms.
        const QString folder = root.filePath(QStringLiteral("logs"));
        UrlCatcher catcher;
        // Sends file URLs to the catcher, so no file manager opens during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        SessionLogSection section(folder);
        QTest::mouseClick(section.findChild<QPushButton*>("openSessionLogFolder"), Qt::LeftButton);
        // Removed before the comparisons, since a failing one returns at once and would leave the
        // handler pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(QDir(folder).exists());
    }

    // What it is shown is not reported as an edit; what the user does is.
    void reportsOnlyTheUsersEdits() {
        SessionLogSection section(QDir::tempPath());
        QSignalSpy edits(&section, &SessionLogSection::edited);
        // Differs from the defaults in both values, so the silence checked next is that of a real
        // change to the controls.
        section.showSettings({true, 14});
        QCOMPARE(edits.count(), 0);
        QCOMPARE(section.settings(), (SessionLogSettings{true, 14}));
        section.findChild<QCheckBox*>("sessionLogEnabled")->click();
        QCOMPARE(edits.count(), 1);
        // The signal carries the complete settings: the click turned the switch off, and the 14
        // days shown before come along unchanged.
        QCOMPARE(edits.last().at(0).value<SessionLogSettings>(), (SessionLogSettings{false, 14}));
    }
};

QTEST_MAIN(TstSessionLogSection)
#include "tst_session_log_section.moc"
