#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Body of the gateway's connect request.
struct ConnectRequest {
    QString host;
    int port = 0;
    QString username;
    QString password;
    bool ssl = false;

    // Keys in protocol order: host, port, username, password, ssl.
    nlohmann::ordered_json toJson() const;
};
