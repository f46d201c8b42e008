#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

// The language of the interface: Chinese (the source texts) or English from its
// translation file. Host output and assistant lines are never translated.
class InterfaceLanguage {
public:
    enum class Language { Chinese, English };

    // Its own preference key; the value is a language code.
    static inline const QString preferenceKey = QStringLiteral("ui_language");

    // "zh" or "en" (also "zh_CN", "en_US" ...); anything else is no language.
    static std::optional<Language> parse(const QString& code);
    static QString code(Language language);

    // The value of `--lang <code>` or `--lang=<code>`, the last one given.
    static std::optional<QString> argument(const QStringList& arguments);
    // The language for this run: the argument, else the stored choice, else
    // Chinese. An unknown code is reported and ignored; a known one is
    // remembered, as a choice on the settings page is.
    static Language choose(const QStringList& arguments, std::shared_ptr<PreferencesStore> prefs,
                           const std::function<void(const QString&)>& report);

    // Where the translation files lie: data/translations beside the program.
    static QString translationsDirectory();
    // Where Qt's own catalogs lie (the Qt installation's translations folder).
    static QString qtTranslationsDirectory();
    // Qt's catalog for `language`: "qtbase_zh_CN" or "qtbase_en".
    static QString qtCatalog(Language language);
    // Installs the translator for `language` from `directory` (nothing for
    // Chinese), and Qt's own catalog for the language then in use from
    // `qtDirectory`. A missing or unreadable file of ours is reported and
    // leaves Chinese; a missing Chinese Qt catalog is reported and leaves
    // Qt's dialogs in English.
    static Language install(Language language, const QString& directory,
                            const std::function<void(const QString&)>& report,
                            const QString& qtDirectory = qtTranslationsDirectory());
    // The language installed last in this run.
    static Language current();

    // Remembers the choice for the next start.
    static QCoro::Task<void> store(PreferencesStore& prefs, Language language);
    // What a start without `--lang` will use: the choice stored (read by
    // `choose`, or stored since), else Chinese.
    static Language nextStart();
};
