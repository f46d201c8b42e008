/*
 * Maps a finished HTTP exchange to the record its caller expects, checking in a fixed order:
 * transport failure, then status, then the JSON body. Connect and command share one template,
 * while banner and chat replies follow the same order with their own failure forms. Parsing errors
 * are caught here, so callers need to look only at the returned value.
 */
#include "services/reply_readers.h"

#include "models/protocol_error.h"

namespace reply_readers {

namespace {

// These prefixes go before transport and parsing errors only: "timed out" on a connect reads
// "Connection failed: timed out". A status other than 200 is reported without one.
const QString kConnectFailed = QStringLiteral("Connection failed: ");
const QString kCommandFailed = QStringLiteral("Command failed: ");
const QString kRequestFailed = QStringLiteral("请求失败: ");

// Response must be default-constructible with assignable success and message; its other fields
// keep their defaults.
template <typename Response> Response failure(QString message) {
    Response response;
    response.success = false;
    response.message = std::move(message);
    return response;
}

QString describe(const std::exception& error) {
    return QString::fromStdString(error.what());
}

// The step shared by connect and command: 200 is parsed, another status is
// reported with its body, everything else becomes `prefix` + description.
template <typename Response>
Response interpret(const http::Exchange& exchange, const QString& prefix) {
    if (exchange.failed())
        return failure<Response>(prefix + exchange.error);
    // The status message is built inside the try as well, so an exception raised while composing
    // it also becomes a failure record.
    try {
        if (exchange.status != 200)
            return failure<Response>(http::statusMessage(exchange));
        return Response::fromJson(http::parseBodyObject(exchange));
    } catch (const std::exception& error) {
        return failure<Response>(prefix + describe(error));
    }
}

} // namespace

ConnectResponse readConnectReply(const http::Exchange& exchange) {
    return interpret<ConnectResponse>(exchange, kConnectFailed);
}

CommandResponse readCommandReply(const http::Exchange& exchange) {
    return interpret<CommandResponse>(exchange, kCommandFailed);
}

QString readAdReply(const http::Exchange& exchange) {
    if (exchange.failed() || exchange.status != 200)
        return QString();
    try {
        const nlohmann::ordered_json json = http::parseBodyObject(exchange);
        const auto content = json.find("content");
        // A missing key and an explicit null both count as no banner; find avoids an exception for
        // the missing one.
        if (content == json.end() || content->is_null())
            return QString();
        return http::toQString(*content);
    } catch (const std::exception&) {
        return QString();
    }
}

// Does not go through interpret, because a chat failure is built by ChatResponse::error instead of
// by setting success and message.
ChatResponse readChatReply(const http::Exchange& exchange) {
    if (exchange.failed())
        return ChatResponse::error(kRequestFailed + exchange.error);
    try {
        if (exchange.status != 200)
            return ChatResponse::error(http::statusMessage(exchange));
        return ChatResponse::fromJson(http::parseBodyObject(exchange));
    } catch (const std::exception& error) {
        return ChatResponse::error(kRequestFailed + describe(error));
    }
}

} // namespace reply_readers
