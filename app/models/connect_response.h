#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The gateway's answer to connect.
struct ConnectResponse {
    bool success = false;
    std::optional<QString> sessionId;
    std::optional<QString> message;

    // Throws ProtocolError when a known key holds a value of the wrong type.
    static ConnectResponse fromJson(const nlohmann::ordered_json& json);
};
