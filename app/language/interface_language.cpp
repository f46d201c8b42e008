#include "language/interface_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "services/preferences_store.h"

namespace {

InterfaceLanguage::Language s_current = InterfaceLanguage::Language::Chinese;
// Children of the application, so they go with it; replaced when installed again.
QPointer<QTranslator> s_translator;
QPointer<QTranslator> s_qtTranslator;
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

QString InterfaceLanguage::qtTranslationsDirectory() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString InterfaceLanguage::qtCatalog(Language language) {
    return language == Language::English ? QStringLiteral("qtbase_en")
                                         : QStringLiteral("qtbase_zh_CN");
}

namespace {

void removeTranslator(QPointer<QTranslator>& translator) {
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// Loads `file` from `directory` and installs it; null when it cannot be read.
QTranslator* installTranslator(const QString& file, const QString& directory) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, directory)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

InterfaceLanguage::Language
InterfaceLanguage::install(Language language, const QString& directory,
                           const std::function<void(const QString&)>& report,
                           const QString& qtDirectory) {
    removeTranslator(s_translator);
    removeTranslator(s_qtTranslator);
    s_current = Language::Chinese;
    if (language != Language::Chinese) {
        const QString file = QStringLiteral("sablo_") + code(language);
        s_translator = installTranslator(file, directory);
        if (s_translator)
            s_current = language;
        else
            report(QStringLiteral("Translation %1.qm not found in %2; the interface stays in "
                                  "Chinese.")
                       .arg(file, QDir::toNativeSeparators(directory)));
    }
    // Qt's own dialogs (print, files, questions) follow the language in use.
    // English is Qt's own language; its catalog only adds the plural forms.
    const QString qtFile = qtCatalog(s_current);
    s_qtTranslator = installTranslator(qtFile, qtDirectory);
    if (!s_qtTranslator && s_current != Language::English)
        report(QStringLiteral("Qt's translation %1.qm not found in %2; Qt's own dialogs stay in "
                              "English.")
                   .arg(qtFile, QDir::toNativeSeparators(qtDirectory)));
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
