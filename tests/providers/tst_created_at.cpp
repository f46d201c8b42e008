/*
 * Checks how a time point is written as local date and time: formatCreatedAt gives three decimals
 * when the microseconds make up whole milliseconds, and six otherwise. Each row brings the zone it
 * runs in.
 */
#include "providers/created_at.h"

#include <QTest>
#include <ctime>

using namespace std::chrono;

class TestCreatedAt : public QObject {
    Q_OBJECT

private slots:
    void format_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("expected");
        // 2024-03-05T06:07:08 UTC
        const qint64 base = 1709618828LL * 1'000'000;
        QTest::newRow("whole second") << QByteArray("UTC0") << base << "2024-03-05T06:07:08.000";
        QTest::newRow("milliseconds only")
            << QByteArray("UTC0") << base + 9'000 << "2024-03-05T06:07:08.009";
        QTest::newRow("microseconds")
            << QByteArray("UTC0") << base + 9'012 << "2024-03-05T06:07:08.009012";
        QTest::newRow("one microsecond")
            << QByteArray("UTC0") << base + 1 << "2024-03-05T06:07:08.000001";
        // In POSIX notation CST-8 lies eight hours ahead of UTC: 06:07:08 plus 18 hours is
        // 00:07:08 on the 6th, shown as 08:07:08.
        QTest::newRow("local time, day after")
            << QByteArray("CST-8") << base + 18 * 3600 * 1'000'000LL + 120'300
            << "2024-03-06T08:07:08.120300";
        QTest::newRow("before 1970")
            << QByteArray("UTC0") << qint64(-1) << "1969-12-31T23:59:59.999999";
    }

    void format() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, micros);
        QFETCH(QString, expected);
        qputenv("TZ", zone);
        // Makes the C library take up the TZ value just set; the expected local times depend on
        // it.
        tzset();
        QCOMPARE(formatCreatedAt(system_clock::time_point(microseconds(micros))), expected);
    }
};

QTEST_GUILESS_MAIN(TestCreatedAt)
#include "tst_created_at.moc"
