/*
 * Parses a text table of codes with a Chinese and an English name each, and looks names up by
 * exact, case-sensitive code.
 */
#include "screens/record/city_names.h"

#include <QFile>
#include <QStringList>

const CityNames& CityNames::builtIn() {
    static const CityNames names([] {
        QFile file(QStringLiteral(":/record/city_names.txt"));
        // If the resource cannot be opened the table is empty, and each lookup gives an empty
        // name.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }());
    return names;
}

CityNames::CityNames(const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != 3)
            continue;
        // A code listed twice keeps the names of its later line.
        m_names.insert(fields.at(0).trimmed(), {fields.at(1).trimmed(), fields.at(2).trimmed()});
    }
}

QString CityNames::name(const QString& code, Language language) const {
    const auto found = m_names.constFind(code);
    if (found == m_names.constEnd())
        return {};
    return language == Language::Chinese ? found->chinese : found->english;
}
