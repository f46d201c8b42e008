// The scrollback row and the stored limit behind it.

#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "providers/provider_fixture.h"
#include "screens/settings/scrollback_section.h"
#include "screens/terminal/parts/scrollback_limit.h"
#include "services/preferences_store.h"

using providertest::makeProvider;

namespace {
// A loopback address to build the provider with. The tests look at its buffer and preferences, and
// none of them needs an answer from there.
const QString kNoGateway = QStringLiteral("http://127.0.0.1:9/api/v1");
} // namespace

// Covers the limit in three steps: reading the stored text, showing and editing it in the row, and
// applying it to the provider's buffer. The provider tests need no window or dialog, and the row
// is tested without a provider.
class TstScrollbackSection : public QObject {
    Q_OBJECT

private slots:
    // Both ends of the range are valid. Anything outside falls back to 100000 instead of the
    // nearest end: 999 gives 100000, not 1000.
    void parse_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qsizetype>("lines");
        QTest::newRow("in range") << QStringLiteral("5000") << 5000LL;
        QTest::newRow("bottom") << QStringLiteral("1000") << 1000LL;
        // Spaces around the number are accepted.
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
        // Storing the value alone changes nothing: the buffer keeps its default until a
        // ScrollbackLimit is created for the provider.
        QCOMPARE(provider->buffer().lineLimit(), TerminalBuffer::defaultLineLimit);
        ScrollbackLimit limit(provider.get());
        QTRY_COMPARE(provider->buffer().lineLimit(), 2000);
        // The byte limit is set along with the line limit, though only the line count comes from
        // the preferences.
        QCOMPARE(provider->buffer().byteLimit(), ScrollbackLimit::bytes);
    }

    // The row shows what it is given and reports what is typed; applying is its owner's.
    void rowShowsAndReportsTheLimit() {
        ScrollbackSection section;
        auto* box = section.findChild<QSpinBox*>(QStringLiteral("scrollbackLines"));
        QVERIFY(box);
        // The same range that parse accepts, so a number entered here is not replaced by the
        // default when read back.
        QCOMPARE(box->minimum(), 1000);
        QCOMPARE(box->maximum(), 1000000);
        QCOMPARE(box->accessibleName(), QStringLiteral("回滚行数"));
        QSignalSpy edits(&section, &ScrollbackSection::edited);
        section.showLines(3000);
        QCOMPARE(box->value(), 3000);
        section.showLines(5); // below the range: its bottom
        QCOMPARE(section.lines(), 1000);
        // Covers both showLines calls above: neither setting a value nor pulling it into range
        // counts as an edit.
        QCOMPARE(edits.count(), 0);

        section.show();
        box->setFocus();
        // The typed digits replace the 1000 on display instead of being added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2500"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!edits.isEmpty());
        // Looks at the last report only, because the box may report intermediate values while the
        // digits are typed.
        QCOMPARE(edits.last().at(0).value<qsizetype>(), 2500);
    }

    // A change is applied to the model at once and stored.
    void changeAppliesAndStores() {
        auto provider = makeProvider(kNoGateway);
        // Starts from 3000, so the 1000 seen afterwards must come from the change.
        provider->setScrollbackLimit(3000, ScrollbackLimit::bytes);
        ScrollbackLimit::change(provider.get(), 1000);
        // Checked without polling, as the buffer has to follow within the call. The write is given
        // time.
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
        ScrollbackLimit::change(provider.get(), 1000);
        QCOMPARE(provider->buffer().lineCount(), 1000);
        QVERIFY(provider->terminalContent().startsWith(QStringLiteral("line 501\n")));
        QVERIFY(provider->terminalContent().endsWith(QStringLiteral("line 1499\n> ")));
    }
};

QTEST_MAIN(TstScrollbackSection)
#include "tst_scrollback_section.moc"
