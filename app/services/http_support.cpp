#include "services/http_support.h"

#include "models/json_fields.h"
#include "models/protocol_error.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <limits>

namespace http {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QString timeoutText(std::chrono::milliseconds timeout) {
    const auto ms = timeout.count();
    if (ms % 1000 == 0)
        return QStringLiteral("timed out after %1 s").arg(ms / 1000);
    return QStringLiteral("timed out after %1 ms").arg(ms);
}

// Errors below the content range, and the protocol breakdowns, mean no usable
// HTTP answer arrived; the content and server ranges are just non-2xx statuses.
bool isTransportError(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError)
        return false;
    return error < QNetworkReply::ContentAccessDenied ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

enum class Charset { Utf8, Latin1, Ascii };

const char* const kLatin1Names[] = {"iso-8859-1",  "iso_8859-1", "iso_8859-1:1987", "iso-ir-100",
                                    "latin1",      "l1",         "ibm819",          "cp819",
                                    "csisolatin1", "iso8859-1",  "latin-1"};
const char* const kAsciiNames[] = {
    "us-ascii",  "ascii", "ansi_x3.4-1968", "ansi_x3.4-1986", "iso-ir-6", "iso_646.irv:1991",
    "iso646-us", "us",    "ibm367",         "cp367",          "csascii"};

bool inList(const QByteArray& name, const auto& list) {
    for (const char* candidate : list) {
        if (name == candidate)
            return true;
    }
    return false;
}

std::optional<Charset> knownCharset(const QByteArray& lowerName) {
    if (lowerName == "utf-8")
        return Charset::Utf8;
    if (inList(lowerName, kLatin1Names))
        return Charset::Latin1;
    if (inList(lowerName, kAsciiNames))
        return Charset::Ascii;
    return std::nullopt;
}

Charset charsetFor(const QByteArray& contentType) {
    const QByteArray header =
        contentType.trimmed().isEmpty() ? QByteArray("application/octet-stream") : contentType;
    const QList<QByteArray> parts = header.split(';');
    const QByteArray mediaType = parts.first().trimmed().toLower();

    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        charset = value.toLower();
        break;
    }

    if (mediaType == "application/json" && !charset)
        return Charset::Utf8;
    if (charset) {
        if (const auto known = knownCharset(*charset))
            return *known;
    }
    return Charset::Latin1;
}

} // namespace

NetworkAccess makeNetworkAccess() {
    // The last owner may be a request resuming inside a reply's signal, where
    // deleting the reply's parent at once would pull the floor from under it.
    return NetworkAccess(new QNetworkAccessManager, [](QNetworkAccessManager* network) {
        if (network->findChildren<QNetworkReply*>().isEmpty())
            delete network;
        else
            network->deleteLater();
    });
}

QNetworkRequest jsonRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    return request;
}

QCoro::Task<Exchange> send(NetworkAccess network, QNetworkRequest request, QByteArray verb,
                           QByteArray body, std::chrono::milliseconds timeout) {
    const auto timeoutMs =
        static_cast<int>(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max()));
    // The transfer time-out only measures silence; the deadline below bounds the
    // whole exchange, so a server that trickles bytes cannot keep it open.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* raw = nullptr;
    if (verb == "GET")
        raw = network->get(request);
    else if (verb == "POST")
        raw = network->post(request, body);
    else
        raw = network->sendCustomRequest(request, verb, body);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    deadline.start(timeoutMs);

    co_await reply.get();
    deadline.stop();

    Exchange exchange;
    const QNetworkReply::NetworkError error = reply->error();
    // Nothing else aborts our replies, so a cancel is Qt's transfer time-out.
    if (timedOut || error == QNetworkReply::OperationCanceledError ||
        error == QNetworkReply::TimeoutError) {
        exchange.error = timeoutText(timeout);
        co_return exchange;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(error) || !status.isValid()) {
        exchange.error = reply->errorString();
        if (exchange.error.isEmpty())
            exchange.error = QStringLiteral("no answer from the server");
        co_return exchange;
    }
    exchange.status = status.toInt();
    exchange.contentType = reply->rawHeader("Content-Type");
    exchange.body = reply->readAll();
    co_return exchange;
}

std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType) {
    switch (charsetFor(contentType)) {
    case Charset::Utf8: {
        // Stateless, so a sequence cut off at the end counts as malformed
        // instead of waiting for bytes that never come.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    case Charset::Ascii:
        for (const char byte : body) {
            if (static_cast<unsigned char>(byte) > 127)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    case Charset::Latin1:
        return QString::fromLatin1(body);
    }
    return std::nullopt;
}

nlohmann::ordered_json parseObject(const QString& text) {
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::parse_error& error) {
        throw ProtocolError("the answer is not valid JSON (at byte " + std::to_string(error.byte) +
                            ")");
    }
    if (!json.is_object())
        throw ProtocolError("the answer is not a JSON object");
    return json;
}

nlohmann::ordered_json parseBodyObject(const Exchange& exchange) {
    const std::optional<QString> text = decodeBody(exchange.body, exchange.contentType);
    if (!text)
        throw ProtocolError("the answer cannot be decoded by its charset");
    return parseObject(*text);
}

QString statusMessage(int status, const QString& body) {
    return QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + body;
}

QByteArray dump(const nlohmann::ordered_json& json) {
    // Strings come from QString, so they are always valid UTF-8.
    return QByteArray::fromStdString(json.dump(-1, ' ', false));
}

QString toQString(const nlohmann::ordered_json& value) {
    if (!value.is_string())
        throw ProtocolError("expected a JSON string");
    return json_fields::toQString(value.get_ref<const std::string&>());
}

std::string toStd(const QString& text) {
    return json_fields::toStd(text);
}

} // namespace http
