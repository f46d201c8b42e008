/*
 * Builds the connect body in insertion order, which ordered_json keeps; port stays a number and
 * ssl a boolean.
 */
#include "models/connect_request.h"

#include "models/json_fields.h"

nlohmann::ordered_json ConnectRequest::toJson() const {
    using json_fields::toStd;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["host"] = toStd(host);
    json["port"] = port;
    json["username"] = toStd(username);
    json["password"] = toStd(password);
    json["ssl"] = ssl;
    return json;
}
