/*
 * Tests the search behind the find bar without any window, on a provider whose text is set and
 * edited directly. Matches are start offsets in the whole screen text, in rising order and with
 * overlaps, and one of them is the current match. A short text is searched at once, while a long
 * one is worked through in slices from the event loop, so the tests wait for completion where the
 * length calls for it. For edited texts the yardstick is reference(), a plain search from scratch
 * that the followed result must equal.
 */
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "providers/provider_fixture.h"
#include "screens/find/screen_search.h"

using providertest::makeProvider;
using providertest::typeScreen;

namespace {

// The provider is built with a base address, but these tests only edit and search its text; none
// of them sends a command.
const QString kNoGateway = QStringLiteral("http://127.0.0.1:9/api/v1");

// Every start of `query` in `text`, overlapping ones included.
QList<qsizetype> reference(const QString& text, const QString& query, Qt::CaseSensitivity cs) {
    QList<qsizetype> found;
    // Without this, indexOf() would find the empty string at every position, while the search is
    // meant to find nothing for an empty query.
    if (query.isEmpty())
        return found;
    // Goes on one character after each hit and not after its end, which keeps overlaps: "aa" in
    // "aaaa" gives 0, 1 and 2.
    for (qsizetype at = text.indexOf(query, 0, cs); at >= 0; at = text.indexOf(query, at + 1, cs))
        found.append(at);
    return found;
}

// Runs the event loop until the search is complete, which the later slices need in order to
// proceed. Returns false after 10 seconds, so callers wrap it in QVERIFY.
bool waitComplete(const ScreenSearch& search) {
    return QTest::qWaitFor([&] { return search.isComplete(); }, 10000);
}

} // namespace

class TstScreenSearch : public QObject {
    Q_OBJECT

private slots:
    void findsEveryOccurrence_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QList<qsizetype>>("expected");
        // The first line takes offsets 0 to 7 and its break 8. The second starts at 9, so the
        // "PEK" behind "CA1501 " is at 16.
        QTest::newRow("plain") << "> AV PEK\nCA1501 PEKSHA\n> "
                               << "PEK" << false << QList<qsizetype>{5, 16};
        QTest::newRow("any case") << "> av PEK\nAv\n> "
                                  << "AV" << false << QList<qsizetype>{2, 9};
        QTest::newRow("exact case") << "> av PEK\nAv\nAV"
                                    << "AV" << true << QList<qsizetype>{12};
        QTest::newRow("overlapping") << "aaaa"
                                     << "aa" << false << QList<qsizetype>{0, 1, 2};
        // A line break is an ordinary character in the query, so a match may begin on one line and
        // end on the next.
        QTest::newRow("across lines") << "PE\nK PE\nK"
                                      << "E\nK" << false << QList<qsizetype>{1, 6};
        // Offsets count UTF-16 units, and each of these Chinese characters is one unit.
        QTest::newRow("chinese") << "> [AI 错误] 超时\n[AI 错误] x"
                                 << "错误" << false << QList<qsizetype>{6, 17};
        QTest::newRow("none") << "> AV PEK"
                              << "SHA" << false << QList<qsizetype>{};
        QTest::newRow("empty query") << "> AV"
                                     << "" << false << QList<qsizetype>{};
    }
    void findsEveryOccurrence() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, caseSensitive);
        QFETCH(QList<qsizetype>, expected);
        auto provider = makeProvider(kNoGateway);
        typeScreen(*provider, text, text.size());
        ScreenSearch search(provider.get());
        search.setCaseSensitive(caseSensitive);
        search.setQuery(query);
        QVERIFY(waitComplete(search));
        QCOMPARE(search.matches(), expected);
        // There is a current match exactly when there are matches at all.
        QCOMPARE(search.currentMatch().has_value(), !expected.isEmpty());
    }

    // The first current match is the nearest at or before the cursor; the
    // steps wrap around at both ends.
    void stepsFromTheCursor() {
        auto provider = makeProvider(kNoGateway);
        const QString text = QStringLiteral("DS# one\nDS# two\nDS# three\n> ");
        typeScreen(*provider, text, 12); // inside "two"'s line
        ScreenSearch search(provider.get());
        QSignalSpy changed(&search, &ScreenSearch::changed);
        search.setQuery(QStringLiteral("ds#"));
        // No waiting here: a text this short is searched in full within setQuery().
        QCOMPARE(search.matches(), (QList<qsizetype>{0, 8, 16}));
        // The cursor is at 12, so the match at 8 is the nearest at or before it, and that is index
        // 1. The steps then go to 16, wrap to 0, and wrap back to index 2.
        QCOMPARE(search.currentIndex(), 1);
        search.next();
        QCOMPARE(search.currentMatch(), std::optional<qsizetype>(16));
        search.next();
        QCOMPARE(search.currentIndex(), 0);
        search.previous();
        QCOMPARE(search.currentIndex(), 2);
        // One signal at least for the query and one for each of the three steps.
        QVERIFY(changed.count() >= 4);

        // A cursor before every match: the first one after it.
        provider->setCursorOffset(0);
        search.setAnchor(-1);
        search.setQuery(QStringLiteral("three"));
        // "three" starts at 20, behind the cursor at 0, so there is no match at or before the
        // cursor to prefer.
        QCOMPARE(search.currentMatch(), std::optional<qsizetype>(20));
    }

    // Typing, deleting and new output move, drop and add matches exactly as
    // a fresh search of the new text finds them.
    void followsEdits_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<quint32>("seed");
        // The fixed seeds make each row repeat the same edits, so a failure can be run again.
        QTest::newRow("word") << "PEK" << false << 1u;
        QTest::newRow("exact case") << "Pe" << true << 2u;
        QTest::newRow("overlapping") << "aa" << false << 3u;
        QTest::newRow("line break") << "K\n>" << false << 4u;
    }
    void followsEdits() {
        QFETCH(QString, query);
        QFETCH(bool, caseSensitive);
        QFETCH(quint32, seed);
        const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        auto provider = makeProvider(kNoGateway);
        typeScreen(*provider, QStringLiteral("> AV PEK\naaa PEK pek\n> "), 0);
        ScreenSearch search(provider.get());
        search.setCaseSensitive(caseSensitive);
        search.setQuery(query);
        QVERIFY(waitComplete(search));

        QRandomGenerator random(seed);
        const QStringList pieces{QStringLiteral("PEK"), QStringLiteral("a"),
                                 QStringLiteral("pE"),  QStringLiteral("K\n> "),
                                 QStringLiteral("x"),   QStringLiteral("EK")};
        for (int step = 0; step < 300; ++step) {
            const qsizetype length = provider->terminalContent().size();
            // bounded() leaves out its upper limit, so the + 1 lets the cursor stand at the very
            // end too. Backspace at 0 and delete at the end are thereby among the possible edits.
            provider->setCursorOffset(qsizetype(random.bounded(int(length) + 1)));
            switch (random.bounded(4)) {
            case 0:
                provider->backspace();
                break;
            case 1:
                provider->deleteAtCursor();
                break;
            // Two of the four values insert, so the text tends to grow and the edits do not simply
            // run it empty.
            default:
                provider->insertAtCursor(pieces[random.bounded(int(pieces.size()))]);
                break;
            }
            const QList<qsizetype> expected = reference(provider->terminalContent(), query, cs);
            // Compared right after the edit, with no wait: on a short text the matches must be up
            // to date by the time the edit returns.
            QCOMPARE(search.matches(), expected);
            QVERIFY(search.isComplete());
            if (!expected.isEmpty())
                QVERIFY2(search.currentIndex() >= 0, "the current match stays on a match");
        }
    }

    // A long text is searched slice by slice: the nearest match is there
    // before the event loop runs, the rest follows, and output arriving
    // meanwhile is not lost.
    void longTextInSlices() {
        auto provider = makeProvider(kNoGateway);
        QString text;
        const QString line = QStringLiteral("CA1501 PEKSHA 0800 0955 DS# A9 F8 Y9 B9\n");
        // Thirty slices' worth of text, so that one slice cannot cover it and most of the work is
        // left to the event loop.
        while (text.size() < 30 * ScreenSearch::sliceLength)
            text += line;
        text += QStringLiteral("> ");
        typeScreen(*provider, text, text.size());
        ScreenSearch search(provider.get());
        search.setQuery(QStringLiteral("ds#"));
        QVERIFY(search.currentMatch().has_value());
        // The cursor is at the end, so the nearest match is the last "DS#" in the text. It must be
        // known already, though the slices before it have yet to be searched.
        QCOMPARE(*search.currentMatch(), text.lastIndexOf(QStringLiteral("DS#")));
        // Arrives between two slices; the new match has to show up in the final list along with
        // the older ones.
        provider->insertAtCursor(QStringLiteral("DS# new"));
        QVERIFY(waitComplete(search));
        QCOMPARE(search.matches(), reference(provider->terminalContent(), QStringLiteral("ds#"),
                                             Qt::CaseInsensitive));
    }

    // A text of several slices edited at random, also while the search is
    // still under way and right at the slices' seams: only what the edits
    // reached is searched again, and the result is still a fresh search's.
    void followsEditsAcrossSlices_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("whileScanning");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("code") << "DS#" << false << 5u;
        QTest::newRow("code, while scanning") << "DS#" << true << 6u;
        // Each line ends in 9 and the next begins with CA, so this query matches across nearly
        // every line break and can straddle a seam.
        QTest::newRow("line break") << "9\nCA" << false << 7u;
        QTest::newRow("line break, while scanning") << "9\nCA" << true << 8u;
        QTest::newRow("one letter") << "A" << false << 9u;
    }
    void followsEditsAcrossSlices() {
        QFETCH(QString, query);
        QFETCH(bool, whileScanning);
        QFETCH(quint32, seed);
        auto provider = makeProvider(kNoGateway);
        QString text;
        const QString line = QStringLiteral("CA1501 PEKSHA 0800 0955 DS# A9 F8 Y9 B9\n");
        while (text.size() < 3 * ScreenSearch::sliceLength)
            text += line;
        typeScreen(*provider, text, text.size() / 2);
        ScreenSearch search(provider.get());
        search.setQuery(query);
        // Without this wait the first edit meets a search that is still under way.
        if (!whileScanning)
            QVERIFY(waitComplete(search));

        QRandomGenerator random(seed);
        const QStringList pieces{QStringLiteral("DS#"), QStringLiteral("9\nCA"),
                                 QStringLiteral("x"), QStringLiteral("D"), QStringLiteral("\n")};
        for (int step = 0; step < 60; ++step) {
            const qsizetype length = provider->terminalContent().size();
            // Half the edits land within a few characters of a seam.
            qsizetype at = qsizetype(random.bounded(int(length) + 1));
            if (step % 2 == 0) {
                // bounded(1, 3) gives 1 or 2, the two seams inside a text of three slices. The
                // offset added next runs from -4 to 4, since 5 is left out.
                const qsizetype seam = ScreenSearch::sliceLength * random.bounded(1, 3);
                // Clamped because deletions may shorten the text and the cursor must stay within
                // it.
                at = std::clamp<qsizetype>(seam + random.bounded(-4, 5), 0, length);
            }
            provider->setCursorOffset(at);
            if (random.bounded(3) == 0)
                provider->deleteAtCursor();
            else
                provider->insertAtCursor(pieces[random.bounded(int(pieces.size()))]);
            // Steps 0, 10, 20 and so on let the search finish, so later edits also meet a complete
            // list and not just a half-built one.
            if (whileScanning && step % 10 == 0)
                QVERIFY(waitComplete(search));
        }
        QVERIFY(waitComplete(search));
        const QList<qsizetype> expected =
            reference(provider->terminalContent(), query, Qt::CaseInsensitive);
        // The sizes are compared first, so a lost or doubled match shows up as a plain count.
        QCOMPARE(search.matches().size(), expected.size());
        QCOMPARE(search.matches(), expected);
        // The current match must have survived the edits, and a step from it must land on a match
        // again.
        QVERIFY(search.currentIndex() >= 0);
        search.next();
        QVERIFY(search.currentIndex() >= 0);
    }

    void clearedScreenHasNoMatches() {
        auto provider = makeProvider(kNoGateway);
        typeScreen(*provider, QStringLiteral("> AV PEK\nPEK"), 3);
        ScreenSearch search(provider.get());
        search.setQuery(QStringLiteral("PEK"));
        QCOMPARE(search.matches().size(), 2);
        provider->clearTerminal();
        // Clearing is followed like any other edit: the query stays set, but the emptied text
        // leaves no matches and the index falls to -1.
        QVERIFY(waitComplete(search));
        QVERIFY(search.matches().isEmpty());
        QCOMPARE(search.currentIndex(), -1);
        search.next(); // nothing to go to
        QCOMPARE(search.currentIndex(), -1);
    }
};

QTEST_MAIN(TstScreenSearch)
#include "tst_screen_search.moc"
