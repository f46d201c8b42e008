#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The assistant service's reply, or the record of a failed request ("error").
struct ChatResponse {
    QString type;
    std::optional<QStringList> commands;
    std::optional<QString> explanation;
    std::optional<QString> message;
    std::optional<QStringList> missing;

    bool isCommands() const { return type == QLatin1String("commands"); }
    bool isQuestion() const { return type == QLatin1String("question"); }
    bool isExplain() const { return type == QLatin1String("explain"); }

    // Throws ProtocolError on an invalid reply.
    static ChatResponse fromJson(const nlohmann::ordered_json& json);
    static ChatResponse error(QString message);

    QString toString() const;
};
