#pragma once

// Names of the codes in the host's answers (airports, airlines, segment
// statuses, and the cities an itinerary names by airport), in Chinese and
// English, for the tooltips and the customer's itinerary. They come from the
// data file in the app's resources; a site's own file of the same form,
// data/code_names.json beside the program, adds names or replaces them.

#include <QHash>
#include <QString>
#include <QStringView>

class CodeNames {
public:
    enum class Kind { Airport, Airline, Status, City };

    // The names the app carries, with the site's file over them.
    static const CodeNames& instance();
    // Where the site's file is looked for.
    static QString siteFile();

    // Reads the form {"airports": {"PEK": {"zh": …, "en": …}}, "airlines":
    // …, "statuses": …, "cities": …}; what is not of that form is left out. Later files
    // win over earlier ones, code by code.
    void add(const QByteArray& json);

    // The name of `code` in the interface language; empty when unknown.
    QString name(Kind kind, QStringView code) const;
    // The name in one language ("zh" or "en"), the other when it has none.
    QString name(Kind kind, QStringView code, QStringView language) const;

    // The tooltip for a word of a line with a flight number: a status with
    // its seats ("HK2"), an airline's flight ("CZ3249"), an airport pair
    // ("PEKSHA") or one airport; empty when the word names nothing known.
    QString describe(QStringView word) const;

private:
    struct Names {
        QString zh, en;
    };
    QHash<QString, Names> m_names[4];
};
