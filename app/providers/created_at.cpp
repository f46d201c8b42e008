#include "providers/created_at.h"

#include <QDateTime>

QString formatCreatedAt(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    // Floor division, so instants before 1970 keep a sub-millisecond part in 0..999.
    qint64 millis = micros / 1000;
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --millis;
    }
    // QDateTime stops at milliseconds; the microseconds are appended by hand.
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}
