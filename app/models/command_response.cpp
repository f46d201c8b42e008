#include "models/command_response.h"

#include "models/json_fields.h"

CommandResponse CommandResponse::fromJson(const nlohmann::ordered_json& json) {
    using namespace json_fields;
    requireObject(json, "command response");
    CommandResponse response;
    response.success = requiredBool(json, "success");
    // Checked so a malformed reply is refused, but the client has no use for it.
    optionalString(json, "raw_hex");
    response.text = optionalString(json, "text");
    response.message = optionalString(json, "message");
    return response;
}
