/*
 * Turns the assistant's JSON reply into a ChatResponse and renders one as text. fromJson() reads
 * the type first and then the fields that type uses, leaving the others empty; error() fills the
 * record without any JSON. The json_fields readers check each value and throw on a wrong kind.
 */
#include "models/chat_response.h"

#include "models/json_fields.h"

namespace {

QString describe(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

QString describe(const std::optional<QStringList>& value) {
    return value ? QLatin1Char('[') + value->join(QStringLiteral(", ")) + QLatin1Char(']')
                 : QStringLiteral("null");
}

} // namespace

ChatResponse ChatResponse::fromJson(const nlohmann::ordered_json& json) {
    using namespace json_fields;
    requireObject(json, "chat reply");
    ChatResponse response;
    response.type = requiredString(json, "type");

    if (response.isCommands()) {
        // A missing or null list becomes an empty one, so a parsed commands reply always has a
        // value here.
        response.commands = optionalTextList(json, "commands").value_or(QStringList());
        response.explanation = optionalString(json, "explanation");
    } else if (response.isQuestion()) {
        response.message = optionalString(json, "message");
        // Only the kind is checked and the content is dropped; a string or a number here still
        // refuses the whole reply.
        checkOptionalObject(json, "collected");
        response.missing = optionalTextList(json, "missing").value_or(QStringList());
    } else if (response.isExplain()) {
        response.message = optionalString(json, "message");
        checkOptionalObject(json, "data");
    } else {
        // Also a reply that calls itself "error": only a failed request makes that type.
        response.type = QStringLiteral("unknown");
        // The reply's own message wins, and the fixed text serves when it is missing or null.
        response.message =
            optionalString(json, "message").value_or(QStringLiteral("Unknown response type"));
    }
    return response;
}

ChatResponse ChatResponse::error(QString message) {
    ChatResponse response;
    response.type = QStringLiteral("error");
    response.message = std::move(message);
    return response;
}

// A question without a message that misses host and port gives "ChatResponse(type: question,
// message: null, missing: [host, port])".
QString ChatResponse::toString() const {
    const QString head = QStringLiteral("ChatResponse(type: ") + type;
    if (isCommands())
        return head + QStringLiteral(", commands: ") + describe(commands) +
               QStringLiteral(", explanation: ") + describe(explanation) + QLatin1Char(')');
    if (isQuestion())
        return head + QStringLiteral(", message: ") + describe(message) +
               QStringLiteral(", missing: ") + describe(missing) + QLatin1Char(')');
    return head + QStringLiteral(", message: ") + describe(message) + QLatin1Char(')');
}
