#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Strict readers for protocol JSON; each throws ProtocolError on a value of the wrong kind.
namespace json_fields {

using Json = nlohmann::ordered_json;

QString toQString(const std::string& utf8);
std::string toStd(const QString& text);

// Throws unless `json` is an object; `what` names the record in the message.
void requireObject(const Json& json, const char* what);

// Present and a boolean.
bool requiredBool(const Json& object, const char* key);
// Present and a string.
QString requiredString(const Json& object, const char* key);
// A string, null or absent (nullopt for the last two).
std::optional<QString> optionalString(const Json& object, const char* key);
// An object, null or absent; the value itself is not kept.
void checkOptionalObject(const Json& object, const char* key);
// An array, null or absent (nullopt for the last two); every element in its
// text form: strings unchanged, anything else as compact JSON.
std::optional<QStringList> optionalTextList(const Json& object, const char* key);

} // namespace json_fields
