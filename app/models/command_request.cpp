/*
 * Writes the two fields in insertion order, which ordered_json keeps, with text as UTF-8.
 */
#include "models/command_request.h"

#include "models/json_fields.h"

nlohmann::ordered_json CommandRequest::toJson() const {
    using json_fields::toStd;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["session_id"] = toStd(sessionId);
    json["cmd"] = toStd(cmd);
    return json;
}
