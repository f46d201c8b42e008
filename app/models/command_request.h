#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Body of the gateway's command request.
struct CommandRequest {
    QString sessionId;
    QString cmd;

    // Keys in protocol order: session_id, cmd.
    nlohmann::ordered_json toJson() const;
};
