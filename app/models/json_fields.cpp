/*
 * Reads typed fields from a JSON object and converts text between QString and UTF-8. The required
 * readers throw ProtocolError when a key is missing or holds another kind, null included. The
 * optional ones return nothing for a missing key or null, but still throw on a wrong kind.
 */
#include "models/json_fields.h"

#include "models/protocol_error.h"

namespace json_fields {

namespace {

// The result points into object and is valid only while that lives unchanged. Null means the key
// is absent; a key holding JSON null gives a real pointer.
const Json* find(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

[[noreturn]] void wrongKind(const char* key, const char* expected) {
    throw ProtocolError(std::string("\"") + key + "\" must be " + expected);
}

// A string is taken without quotes; other kinds become compact JSON, so 42 gives "42" and null
// gives "null".
QString textForm(const Json& value) {
    if (value.is_string())
        return toQString(value.get_ref<const std::string&>());
    // With the replace handler, invalid UTF-8 inside a nested value is substituted; the default
    // handler would throw.
    return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

QString toQString(const std::string& utf8) {
    // Passing the length keeps text that follows an embedded zero byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

void requireObject(const Json& json, const char* what) {
    if (!json.is_object())
        throw ProtocolError(std::string(what) + " is not a JSON object");
}

bool requiredBool(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        throw ProtocolError(std::string("\"") + key + "\" is missing");
    if (!value->is_boolean())
        wrongKind(key, "a boolean");
    return value->get<bool>();
}

QString requiredString(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value)
        throw ProtocolError(std::string("\"") + key + "\" is missing");
    if (!value->is_string())
        wrongKind(key, "a string");
    return toQString(value->get_ref<const std::string&>());
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a string or null");
    return toQString(value->get_ref<const std::string&>());
}

void checkOptionalObject(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (value && !value->is_null() && !value->is_object())
        wrongKind(key, "an object or null");
}

// Elements of other kinds are converted, not refused: ["look", 5] yields "look" and "5".
std::optional<QStringList> optionalTextList(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_array())
        wrongKind(key, "an array or null");
    QStringList items;
    items.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& element : *value)
        items.append(textForm(element));
    return items;
}

} // namespace json_fields
