// The settings page's scrollback row and the stored limit behind it.

#include <QSpinBox>
#include <QTest>

#include "providers/provider_fixture.h"
#include "screens/settings/scrollback_section.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "services/preferences_store.h"

using providertest::makeProvider;

namespace {
// No test here starts a gateway. A loopback address keeps any connection attempt on this machine.
const QString kNoGateway = QStringLiteral("http://127.0.0.1:9/api/v1");
} // namespace

class TstScrollbackSection : public QObject {
    Q_OBJECT

private slots:
    // Both ends of the range 1000 to 1000000 are accepted, with blanks around the number ignored.
    // A value outside it is not moved to the nearest end but replaced by the default: 999 gives
    // 100000, not 1000.
    void parse_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qsizetype>("lines");
        // QTest compares the type of the streamed value with that of the column, so the literals
        // carry LL to match qsizetype; a plain int would be rejected.
        QTest::newRow("in range") << QStringLiteral("5000") << 5000LL;
        QTest::newRow("bottom") << QStringLiteral("1000") << 1000LL;
        QTest::newRow("top") << QStringLiteral(" 1000000 ") << 1000000LL;
        QTest::newRow("below") << QStringLiteral("999") << 100000LL;
        QTest::newRow("above") << QStringLiteral("1000001") << 100000LL;
        QTest::newRow("not a number") << QStringLiteral("many") << 100000LL;
    }

    void parse() {
        QFETCH(QString, stored);
        QFETCH(qsizetype, lines);
        QCOMPARE(ScrollbackLimit::parse(stored), lines);
    }

    // The stored limit reaches the model once its settings have loaded.
    void storedLimitIsApplied() {
        auto provider = makeProvider(kNoGateway);
        QCoro::waitFor(
            provider->prefs()->setString(ScrollbackLimit::preferenceKey, QStringLiteral("2000")));
        // Writing the preference does not touch the buffer by itself. The ScrollbackLimit made
        // next loads the value and applies it a little later, hence the wait.
        QCOMPARE(provider->buffer().lineLimit(), TerminalBuffer::defaultLineLimit);
        ScrollbackLimit limit(provider.get());
        QTRY_COMPARE(provider->buffer().lineLimit(), 2000);
        QCOMPARE(provider->buffer().byteLimit(), ScrollbackLimit::bytes);
    }

    void rowShowsAndChangesTheLimit() {
        auto provider = makeProvider(kNoGateway);
        // Set before the section is built, so the row has to pick up the model's present limit
        // rather than a default.
        provider->setScrollbackLimit(3000, ScrollbackLimit::bytes);
        ScrollbackSection section(provider.get());
        auto* box = section.findChild<QSpinBox*>(QStringLiteral("scrollbackLines"));
        QVERIFY(box);
        QCOMPARE(box->value(), 3000);
        QCOMPARE(box->minimum(), 1000);
        QCOMPARE(box->maximum(), 1000000);
        QCOMPARE(box->accessibleName(), QStringLiteral("回滚行数"));

        // Typed and confirmed: applied to the model at once, and stored.
        section.show();
        box->setFocus();
        box->selectAll();
        // The last digit already completes a valid 1000, so a limit still at 3000 afterwards shows
        // that typing alone applies nothing. Return does, and the model is checked without waiting
        // while the write to the preferences is waited for.
        QTest::keyClicks(box, QStringLiteral("1000"));
        QCOMPARE(provider->buffer().lineLimit(), 3000); // not digit by digit
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(provider->buffer().lineLimit(), 1000);
        QTRY_COMPARE(provider->prefs()->getString(ScrollbackLimit::preferenceKey),
                     std::optional<QString>(QStringLiteral("1000")));
    }

    // Lowered at run time, the text over the new limit goes at once.
    void loweringDropsAtOnce() {
        auto provider = makeProvider(kNoGateway);
        QString text;
        for (int i = 0; i < 1500; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        provider->insertAtCursor(text + QStringLiteral("> "));
        ScrollbackSection section(provider.get());
        auto* box = section.findChild<QSpinBox*>(QStringLiteral("scrollbackLines"));
        box->setValue(1000);
        QCOMPARE(provider->buffer().lineCount(), 1000);
        QVERIFY(provider->terminalContent().startsWith(QStringLiteral("line 501\n")));
        QVERIFY(provider->terminalContent().endsWith(QStringLiteral("line 1499\n> ")));
    }
};

QTEST_MAIN(TstScrollbackSection)
#include "tst_scrollback_section.moc"
