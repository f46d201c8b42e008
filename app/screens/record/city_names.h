#pragma once

#include <QHash>
#include <QString>

// City names for the customer's itinerary, by airport code, from the small
// table in the app's resources.
class CityNames {
public:
    enum class Language { Chinese, English };

    // The table as built into the app; read once.
    static const CityNames& builtIn();
    // A table read from `text` (lines "PEK|北京首都|Beijing Capital", "#" comments).
    explicit CityNames(const QString& text);

    // The city's name, or empty when the code is not in the table.
    QString name(const QString& code, Language language) const;

private:
    struct Names {
        QString chinese;
        QString english;
    };
    QHash<QString, Names> m_names;
};
