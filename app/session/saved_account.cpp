/*
 * Reads an account's connection values out of a JSON object and keeps that object beside them. A
 * new record and a stored one both end in the private Json constructor, which fills the cached
 * members once. Equality and json() look only at the object, so a change has to reach both the
 * object and the member, as setPassword does.
 */
#include "session/saved_account.h"

#include <cstdint>
#include <limits>

namespace {

using Json = SavedAccount::Json;

std::optional<QString> stringAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto& utf8 = it->get_ref<const std::string&>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::optional<qint64> integerAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    // A larger unsigned value would turn negative in the conversion below; a port of
    // 9223372036854775808 gives nullopt here and so reads as 9000.
    if (it->is_number_unsigned() &&
        it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return it->get<qint64>();
}

std::optional<bool> boolAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

} // namespace

SavedAccount::SavedAccount(QString name, QString username, QString password, QString host,
                           qint64 port, bool ssl, QString createdAt)
    : SavedAccount(Json{{"name", name.toStdString()},
                        {"username", username.toStdString()},
                        {"password", password.toStdString()},
                        {"host", host.toStdString()},
                        {"port", port},
                        {"ssl", ssl},
                        {"createdAt", createdAt.toStdString()}}) {}

SavedAccount::SavedAccount(Json json) : m_json(std::move(json)) {
    const auto name = stringAt(m_json, "name");
    m_hasName = name.has_value();
    m_name = name.value_or(QString());
    // The in-class initialisers have run by now, so a missing or mistyped value leaves "localhost"
    // here and the default port below.
    m_host = stringAt(m_json, "host").value_or(m_host);
    m_port = integerAt(m_json, "port").value_or(m_port);
    m_username = stringAt(m_json, "username").value_or(QString());
    m_password = stringAt(m_json, "password").value_or(QString());
    m_ssl = boolAt(m_json, "ssl").value_or(false);
    m_createdAt = stringAt(m_json, "createdAt").value_or(QString());
}

std::optional<SavedAccount> SavedAccount::fromJson(Json json) {
    // setPassword indexes by key, which throws on an array or a string.
    if (!json.is_object())
        return std::nullopt;
    return SavedAccount(std::move(json));
}

void SavedAccount::setPassword(const QString& password) {
    m_json["password"] = password.toStdString();
    m_password = password;
}
