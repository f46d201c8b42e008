/*
 * Fills one table for each kind of code from JSON, first the built-in resource and then the site's
 * file, and answers lookups from those tables. The shared instance is filled once, on first use,
 * and is const from then on, so a later change to the site's file has no effect on a running
 * program. Keys are stored in upper case but looked up as given, so callers must pass upper-case
 * codes.
 */
#include "view/code_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "language/interface_language.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// The order must match CodeNames::Kind: add() fills m_names by this index and name() reads it by
// int(kind).
constexpr const char* kSections[4] = {"airports", "airlines", "statuses", "cities"};

bool isCode(QStringView text, qsizetype length) {
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

// Outside the namespace: the resource's initialiser is a global function.
static void initAnswerResources() {
    Q_INIT_RESOURCE(answers);
}

const CodeNames& CodeNames::instance() {
    static const CodeNames names = [] {
        initAnswerResources();
        CodeNames loaded;
        for (const QString& path : {u":/answers/code_names.json"_s, siteFile()}) {
            QFile file(path);
            // A file that cannot be opened is skipped, so without a site file the built-in names
            // stand alone.
            if (file.open(QIODevice::ReadOnly))
                loaded.add(file.readAll());
        }
        return loaded;
    }();
    return names;
}

QString CodeNames::siteFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"data/code_names.json"_s);
}

void CodeNames::add(const QByteArray& json) {
    // Text that does not parse gives an empty object, and the loop below then adds nothing.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (int kind = 0; kind < 4; ++kind) {
        const QJsonObject section = root.value(QLatin1String(kSections[kind])).toObject();
        for (auto it = section.begin(); it != section.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            Names names{entry.value("zh"_L1).toString(), entry.value("en"_L1).toString()};
            // An entry with neither name is dropped here, so it cannot blank out a name loaded
            // earlier.
            if (names.zh.isEmpty() && names.en.isEmpty())
                continue;
            // The pair is replaced as a whole: a later entry with only "zh" also removes the
            // earlier "en".
            m_names[kind].insert(it.key().toUpper(), names);
        }
    }
}

QString CodeNames::name(Kind kind, QStringView code) const {
    const bool english = InterfaceLanguage::current() == InterfaceLanguage::Language::English;
    return name(kind, code, english ? u"en" : u"zh");
}

QString CodeNames::name(Kind kind, QStringView code, QStringView language) const {
    const auto found = m_names[int(kind)].constFind(code.toString());
    if (found == m_names[int(kind)].constEnd())
        return {};
    const bool english = language == u"en";
    const QString& wanted = english ? found->en : found->zh;
    return wanted.isEmpty() ? (english ? found->zh : found->en) : wanted;
}

QString CodeNames::describe(QStringView word) const {
    // A status with its seats: "HK2", "UC1", "HL".
    if (word.size() >= 2 && word.size() <= 5 && isCode(word.first(2), 2)) {
        // Stays true for a bare "HL", which has nothing after its two letters.
        bool digits = true;
        for (const QChar c : word.mid(2))
            digits = digits && c.isDigit();
        if (digits) {
            // An unknown status falls through: "MU511" is tried as status "MU" first and reaches
            // the airline lookup only if that has no name.
            if (const QString status = name(Kind::Status, word.first(2)); !status.isEmpty())
                return word.first(2).toString() + u" "_s + status;
        }
    }
    if (isCode(word, 6)) {
        const QString from = name(Kind::Airport, word.first(3));
        const QString to = name(Kind::Airport, word.last(3));
        // Both halves must be known. "CZ3249" also has six code characters, but unless "CZ3" and
        // "249" are both airports it goes on to the flight rule.
        if (!from.isEmpty() && !to.isEmpty())
            return from + u" – "_s + to;
    }
    if (isCode(word, 3)) {
        if (const QString airport = name(Kind::Airport, word); !airport.isEmpty())
            return airport;
    }
    // A flight: the airline's two characters and a number.
    if (word.size() >= 5 && word.size() <= 6 && isCode(word.first(2), 2)) {
        bool digits = true;
        for (const QChar c : word.mid(2))
            digits = digits && c.isDigit();
        if (digits) {
            if (const QString airline = name(Kind::Airline, word.first(2)); !airline.isEmpty())
                return airline;
        }
    }
    return {};
}
