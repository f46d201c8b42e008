/*
 * Requires an object with a boolean success; session_id and message may be missing or null, even
 * when success is true.
 */
#include "models/connect_response.h"

#include "models/json_fields.h"

ConnectResponse ConnectResponse::fromJson(const nlohmann::ordered_json& json) {
    using namespace json_fields;
    requireObject(json, "connect response");
    ConnectResponse response;
    response.success = requiredBool(json, "success");
    response.sessionId = optionalString(json, "session_id");
    response.message = optionalString(json, "message");
    return response;
}
