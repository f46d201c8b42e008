#include "language/interface_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTranslator>

#include "services/preferences_store.h"

namespace {

InterfaceLanguage::Language s_current = InterfaceLanguage::Language::Chinese;
// A child of the application, so it goes with it; replaced when installed again.
QPointer<QTranslator> s_translator;
std::optional<InterfaceLanguage::Language> s_stored;

} // namespace

std::optional<InterfaceLanguage::Language> InterfaceLanguage::parse(const QString& code) {
    const QString language = code.trimmed().section(QLatin1Char('_'), 0, 0).toLower();
    if (language == QLatin1String("zh"))
        return Language::Chinese;
    if (language == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString InterfaceLanguage::code(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

std::optional<QString> InterfaceLanguage::argument(const QStringList& arguments) {
    const QString option = QStringLiteral("--lang");
    std::optional<QString> value;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == option)
            value = i + 1 < arguments.size() ? arguments[++i] : QString();
        else if (arg.startsWith(option + QLatin1Char('=')))
            value = arg.mid(option.size() + 1);
    }
    return value;
}

namespace {

// Started and not awaited; the task keeps the store alive.
QCoro::Task<void> remember(std::shared_ptr<PreferencesStore> prefs,
                           InterfaceLanguage::Language language,
                           std::function<void(const QString&)> report) {
    try {
        co_await InterfaceLanguage::store(*prefs, language);
    } catch (const PreferencesStoreError& error) {
        report(QStringLiteral("The interface language could not be remembered: %1")
                   .arg(QString::fromUtf8(error.what())));
    }
}

} // namespace

InterfaceLanguage::Language
InterfaceLanguage::choose(const QStringList& arguments, std::shared_ptr<PreferencesStore> prefs,
                          const std::function<void(const QString&)>& report) {
    const std::optional<QString> stored = prefs->getString(preferenceKey);
    s_stored = stored ? parse(*stored) : std::nullopt;
    if (const std::optional<QString> given = argument(arguments)) {
        if (const std::optional<Language> language = parse(*given)) {
            if (s_stored != language)
                remember(prefs, *language, report);
            return *language;
        }
        report(QStringLiteral("Unknown interface language \"%1\" (use zh or en).").arg(*given));
    }
    return s_stored.value_or(Language::Chinese);
}

QString InterfaceLanguage::translationsDirectory() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/translations"));
}

InterfaceLanguage::Language
InterfaceLanguage::install(Language language, const QString& directory,
                           const std::function<void(const QString&)>& report) {
    if (s_translator) {
        QCoreApplication::removeTranslator(s_translator);
        delete s_translator;
    }
    s_current = Language::Chinese;
    if (language == Language::Chinese)
        return s_current;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString file = QStringLiteral("sablo_") + code(language);
    if (!translator->load(file, directory)) {
        delete translator;
        report(QStringLiteral("Translation %1.qm not found in %2; the interface stays in Chinese.")
                   .arg(file, QDir::toNativeSeparators(directory)));
        return s_current;
    }
    s_translator = translator;
    QCoreApplication::installTranslator(s_translator);
    s_current = language;
    return s_current;
}

InterfaceLanguage::Language InterfaceLanguage::current() {
    return s_current;
}

QCoro::Task<void> InterfaceLanguage::store(PreferencesStore& prefs, Language language) {
    co_await prefs.setString(preferenceKey, code(language));
    s_stored = language;
}

InterfaceLanguage::Language InterfaceLanguage::nextStart() {
    return s_stored.value_or(Language::Chinese);
}
