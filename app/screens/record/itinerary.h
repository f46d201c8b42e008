#pragma once

// The record as an itinerary for the customer: the names, each segment as a
// line a traveller reads (date, flight, cities, times, class, status in
// words), the locator and the time limit. Written in the language asked for,
// not the interface's translator, so either can be made at any time.

#include <QString>
#include <QStringList>
#include <memory>

#include "record/booking_record_model.h"
#include "view/code_names.h"

class QMimeData;

class Itinerary {
public:
    enum class Language { Chinese, English };

    // City names come from the code names' "cities" (a site's file included).
    Itinerary(BookingRecordModel record, Language language,
              const CodeNames& names = CodeNames::instance());

    QString title() const;
    // The lines of the plain text, in order.
    QStringList lines() const;
    QString plainText() const;
    QString html() const;
    // Both forms, for the clipboard.
    std::unique_ptr<QMimeData> mimeData() const;

    // A status as a customer understands it ("已确认", "Confirmed").
    static QString statusInWords(const QString& status, Language language);

private:
    QString namesLine() const;
    QString segmentLine(const RecordSegment& segment) const;
    QString city(const QString& code) const;
    QString dayText(const QString& weekday, const QString& day) const;
    QString timeLimitLine() const;

    BookingRecordModel m_record;
    Language m_language;
    const CodeNames* m_names; // the app's, outlives every itinerary
};
