#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class QNetworkReply;

// Shared pieces of the HTTP clients: body decoding by charset, JSON, messages.
namespace http {

// Decodes a body by the charset of its content-type header (a missing header
// counts as application/octet-stream). Strict: returns nullopt on malformed
// UTF-8 or a byte above 127 in ASCII.
std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType);

// Parses decoded text as a JSON object; throws ProtocolError otherwise.
nlohmann::ordered_json parseObject(const QString& text);

// "HTTP " + status + ": " + body.
QString statusMessage(int status, const QString& body);

// Compact UTF-8 JSON with non-ASCII characters unescaped.
QByteArray dump(const nlohmann::ordered_json& json);

// Reads a JSON string value as QString.
QString toQString(const nlohmann::ordered_json& value);
std::string toStd(const QString& text);

} // namespace http
