#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The gateway's answer to a command; "raw_hex" is validated and dropped.
struct CommandResponse {
    bool success = false;
    std::optional<QString> text;
    std::optional<QString> message;

    // Throws ProtocolError when a known key holds a value of the wrong type.
    static CommandResponse fromJson(const nlohmann::ordered_json& json);
};
