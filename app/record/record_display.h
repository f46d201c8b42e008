#pragma once

// Reads the host's answers that concern the booking record: a record display
// ("PNR ..." and its numbered elements), the end of a transaction
// ("ABC234 -EOT SUCCESSFUL") and a price run ("PAT:A" and its table). Text
// that is none of these reads as nothing.

#include <QString>
#include <QStringList>
#include <optional>

#include "record/booking_record_model.h"

class RecordDisplay {
public:
    // The record an answer displays; nullopt for any other answer.
    static std::optional<BookingRecordModel> parse(const QString& answer);
    // The locator an end-of-transaction answer names.
    static std::optional<QString> endedLocator(const QString& answer);
    // The pricing table of a price answer, one line per row, trimmed at the right.
    static std::optional<QStringList> pricing(const QString& answer);
    // An entry that may change the record in work (a sell, a name, a cancel,
    // an end, an ignore, a price run ...), as opposed to displays and retrievals.
    static bool mayChangeRecord(const QString& entry);
};
