#include <QCoroTask>
#include <QTest>
#include <memory>

#include "services/in_memory_preferences_store.h"
#include "workspace/debounced_preferences_store.h"

using namespace std::chrono_literals;

namespace {

// Awaits one write and records how it ended.
QCoro::Task<void> setAndRecord(PreferencesStore& store, QString key, QString value,
                               QString* outcome) {
    try {
        co_await store.setString(std::move(key), std::move(value));
        *outcome = QStringLiteral("written");
    } catch (const PreferencesStoreError&) {
        *outcome = QStringLiteral("refused");
    }
}

} // namespace

class TstDebouncedPreferencesStore : public QObject {
    Q_OBJECT

private slots:
    // Several keys changed in a burst: one write of each, with its last value,
    // and every writer told only once the store has taken it.
    void burstIsOneWritePerKey() {
        auto file = std::make_shared<InMemoryPreferencesStore>();
        DebouncedPreferencesStore writer(file, 100ms);
        QString first, second, third;
        setAndRecord(writer, "a", "1", &first);
        setAndRecord(writer, "a", "2", &second);
        setAndRecord(writer, "b", "x", &third);
        QCOMPARE(writer.getString("a"), std::optional<QString>("2"));
        QCOMPARE(file->getString("a"), std::nullopt);
        QVERIFY(first.isEmpty() && second.isEmpty() && third.isEmpty());
        QTRY_COMPARE(file->writeCount(), 2);
        QCOMPARE(file->getString("a"), std::optional<QString>("2"));
        QCOMPARE(file->getString("b"), std::optional<QString>("x"));
        QCOMPARE(first, QStringLiteral("written"));
        QCOMPARE(second, QStringLiteral("written"));
        QCOMPARE(third, QStringLiteral("written"));
    }

    // A refused write still reaches its writer as the store's error.
    void refusalReachesTheWriter() {
        auto file = std::make_shared<InMemoryPreferencesStore>();
        file->setFailWrites(true);
        DebouncedPreferencesStore writer(file, 60s);
        QString outcome;
        setAndRecord(writer, "a", "1", &outcome);
        writer.flush();
        QCOMPARE(outcome, QStringLiteral("refused"));
        QVERIFY(!writer.hasPending());
    }

    // What is pending when the writer goes is written, not lost.
    void pendingValuesAreWrittenAtTheEnd() {
        auto file = std::make_shared<InMemoryPreferencesStore>();
        QString outcome;
        {
            DebouncedPreferencesStore writer(file, 60s);
            setAndRecord(writer, "a", "1", &outcome);
            QCOMPARE(file->writeCount(), 0);
        }
        QCOMPARE(file->getString("a"), std::optional<QString>("1"));
        QCOMPARE(outcome, QStringLiteral("written"));
    }

    // A value set after a flush goes with the next batch, not the one before.
    void laterValueWaitsForTheNextBatch() {
        auto file = std::make_shared<InMemoryPreferencesStore>();
        DebouncedPreferencesStore writer(file, 60s);
        QString before, after;
        setAndRecord(writer, "a", "1", &before);
        writer.flush();
        setAndRecord(writer, "a", "2", &after);
        QCOMPARE(before, QStringLiteral("written"));
        QVERIFY(after.isEmpty());
        QCOMPARE(file->getString("a"), std::optional<QString>("1"));
        writer.flush();
        QCOMPARE(after, QStringLiteral("written"));
        QCOMPARE(file->getString("a"), std::optional<QString>("2"));
        QCOMPARE(file->writeCount(), 2);
    }
};

QTEST_MAIN(TstDebouncedPreferencesStore)
#include "tst_debounced_preferences_store.moc"
