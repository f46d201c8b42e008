/*
 * Keeps the shortcut list as JSON text under one preference key. load takes the stored list whole
 * or falls back to the defaults whole, never mixing the two, and save replaces the entire text. An
 * empty stored array is a valid list, so an operator who removed every shortcut does not get the
 * defaults back.
 */
#include "session/shortcut_store.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>
#include <optional>

#include "services/http_support.h"
#include "services/preferences_store.h"

namespace {

using Json = nlohmann::ordered_json;
using Shortcut = ShortcutStore::Shortcut;

const QString kShortcutsKey = QStringLiteral("orvex_shortcuts");

// An array of objects whose keys and values are all strings, or nothing.
std::optional<QList<Shortcut>> parseShortcuts(const QString& text) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    const auto json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return std::nullopt;
    QList<Shortcut> shortcuts;
    for (const auto& element : json) {
        if (!element.is_object())
            return std::nullopt;
        Shortcut shortcut;
        for (const auto& [key, value] : element.items()) {
            // One value of another type rejects the whole list: [{"cmd":"CP"},{"cmd":5}] yields
            // nothing, and load then returns the defaults.
            if (!value.is_string())
                return std::nullopt;
            shortcut.insert(QString::fromStdString(key), http::toQString(value));
        }
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

// "label" and "cmd" lead, as written by addShortcut; other keys follow.
Json shortcutToJson(const Shortcut& shortcut) {
    Json json = Json::object();
    // QMap iterates in sorted key order, which would put "cmd" before "label". With these two
    // written first, the keys a, cmd, label come out as label, cmd, a.
    for (const QString& key : {QStringLiteral("label"), QStringLiteral("cmd")}) {
        if (shortcut.contains(key))
            json[key.toStdString()] = shortcut.value(key).toStdString();
    }
    for (auto it = shortcut.cbegin(); it != shortcut.cend(); ++it) {
        if (it.key() != QLatin1String("label") && it.key() != QLatin1String("cmd"))
            json[it.key().toStdString()] = it.value().toStdString();
    }
    return json;
}

} // namespace

ShortcutStore::ShortcutStore(std::shared_ptr<PreferencesStore> prefs) : m_prefs(std::move(prefs)) {}

Shortcut ShortcutStore::make(const QString& label, const QString& cmd) {
    return Shortcut{{QStringLiteral("label"), label}, {QStringLiteral("cmd"), cmd}};
}

QList<Shortcut> ShortcutStore::defaults() {
    // The labels keep the translation context they have always had.
    return {
        make(QCoreApplication::translate("TerminalProvider", "CP (清屏)"), QStringLiteral("CP")),
        make(QCoreApplication::translate("TerminalProvider", "IG (忽略)"), QStringLiteral("IG")),
        make(QCoreApplication::translate("TerminalProvider", "DA (显示地址)"),
             QStringLiteral("DA")),
        make(QCoreApplication::translate("TerminalProvider", "QTE (查询票价)"),
             QStringLiteral("QTE")),
        make(QCoreApplication::translate("TerminalProvider", "PN (下页)"), QStringLiteral("PN")),
        make(QCoreApplication::translate("TerminalProvider", "MD (翻页)"), QStringLiteral("MD")),
        make(QCoreApplication::translate("TerminalProvider", "XE (取消)"), QStringLiteral("XE")),
    };
}

QList<Shortcut> ShortcutStore::load() const {
    const auto stored = m_prefs->getString(kShortcutsKey);
    if (!stored)
        return defaults();
    return parseShortcuts(*stored).value_or(defaults());
}

QCoro::Task<void> ShortcutStore::save(QList<Shortcut> shortcuts) const {
    // Held by the coroutine itself, so the preferences store stays alive during the write even if
    // this object goes away meanwhile.
    const auto prefs = m_prefs;
    // Starts as an array because a default Json is null: an empty list must be stored as an array
    // for load to accept it.
    Json stored = Json::array();
    for (const Shortcut& shortcut : std::as_const(shortcuts))
        stored.push_back(shortcutToJson(shortcut));
    co_await prefs->setString(kShortcutsKey, QString::fromUtf8(http::dump(stored)));
}
