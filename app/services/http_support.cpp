#include "services/http_support.h"

#include "models/json_fields.h"
#include "models/protocol_error.h"
#include "services/network_proxy.h"
#include "services/user_agent.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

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

// The failures of a connection that a proxy in the way may have caused.
bool mayBeTheProxy(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// How a body becomes text: one of the protocol's own rules, or a converter of
// the platform chosen by the charset's name.
struct Charset {
    enum Kind { Utf8, Latin1, Ascii, Named } kind = Latin1;
    QByteArray name; // for Named
};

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

std::optional<Charset> namedCharset(const QByteArray& lowerName) {
    if (lowerName == "utf-8")
        return Charset{Charset::Utf8, {}};
    if (inList(lowerName, kLatin1Names))
        return Charset{Charset::Latin1, {}};
    if (inList(lowerName, kAsciiNames))
        return Charset{Charset::Ascii, {}};
    // GBK, GB18030, Big5, UTF-16 and the like, as far as the platform's
    // converters know them.
    if (!lowerName.isEmpty() && !lowerName.contains('\0') &&
        QStringDecoder(lowerName.constData()).isValid())
        return Charset{Charset::Named, lowerName};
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
        return Charset{Charset::Utf8, {}};
    if (charset) {
        if (const auto named = namedCharset(*charset))
            return *named;
    }
    return Charset{Charset::Latin1, {}};
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Qt's own UTF-16 and UTF-32 decoders let an odd byte at the end and an
// unpaired surrogate through without an error; both are malformed. (No other
// decoder yields a lone surrogate.)
bool isWholeUnicode(const QByteArray& name, QByteArrayView bytes, const QString& text,
                    bool cutOff) {
    if (!cutOff) {
        switch (QStringConverter::encodingForName(name.constData())
                    .value_or(QStringConverter::System)) {
        case QStringConverter::Utf16:
        case QStringConverter::Utf16LE:
        case QStringConverter::Utf16BE:
            if (bytes.size() % 2 != 0)
                return false;
            break;
        case QStringConverter::Utf32:
        case QStringConverter::Utf32LE:
        case QStringConverter::Utf32BE:
            if (bytes.size() % 4 != 0)
                return false;
            break;
        default:
            break;
        }
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() && !(cutOff && c.isHighSurrogate() && i + 1 == text.size()))
            return false;
    }
    return true;
}

// Strict decoding. With `cutOff` the bytes are the start of a longer body, so a
// character cut in two at their end is dropped instead of counted as an error.
std::optional<QString> decode(const Charset& charset, QByteArrayView bytes, bool cutOff = false) {
    switch (charset.kind) {
    case Charset::Latin1:
        return QString::fromLatin1(bytes);
    case Charset::Ascii:
        if (!isAscii(bytes))
            return std::nullopt;
        return QString::fromLatin1(bytes);
    case Charset::Utf8:
    case Charset::Named: {
        // Stateless, so a sequence cut off at the end counts as malformed
        // instead of waiting for bytes that never come.
        const auto flags =
            cutOff ? QStringConverter::Flag::Default : QStringConverter::Flag::Stateless;
        QStringDecoder decoder = charset.kind == Charset::Utf8
                                     ? QStringDecoder(QStringDecoder::Utf8, flags)
                                     : QStringDecoder(charset.name.constData(), flags);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        if (charset.kind == Charset::Named && !isWholeUnicode(charset.name, bytes, text, cutOff))
            return std::nullopt;
        return text;
    }
    }
    return std::nullopt;
}

// ISO-8859-1 maps each byte to the code point of the same value, so it turns
// into UTF-8 in one pass without going through UTF-16.
QByteArray latin1ToUtf8(QByteArrayView bytes) {
    QByteArray utf8;
    utf8.reserve(bytes.size() + std::count_if(bytes.begin(), bytes.end(), [](char byte) {
                     return static_cast<unsigned char>(byte) >= 0x80;
                 }));
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8 += byte;
        } else {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

[[noreturn]] void throwUndecodable() {
    throw ProtocolError("the answer cannot be decoded by its charset");
}

// Counts brackets outside strings; cheap next to parsing.
void checkNesting(QByteArrayView utf8) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            if (++depth > kMaxJsonDepth)
                throw ProtocolError("the answer is nested more than " +
                                    std::to_string(kMaxJsonDepth) + " levels deep");
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
}

// Parses UTF-8 bytes in place as a JSON object; the parser checks the UTF-8 itself.
nlohmann::ordered_json parseUtf8Object(QByteArrayView utf8) {
    checkNesting(utf8);
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(utf8.begin(), utf8.end());
    } catch (const nlohmann::json::parse_error& error) {
        throw ProtocolError("the answer is not valid JSON (at byte " + std::to_string(error.byte) +
                            ")");
    }
    if (!json.is_object())
        throw ProtocolError("the answer is not a JSON object");
    return json;
}

QString sizeText(qint64 bytes) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Qt's network thread fills a reply's buffer as fast as the socket delivers
// unless the buffer is bounded; then it waits until the buffer is read.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// What the reading side of one exchange has taken so far. Shared with the
// reply's signal handlers, which may run after the coroutine has ended.
struct Reading {
    QByteArray body;
    bool tooLarge = false;
};

} // namespace

NetworkAccess makeNetworkAccess() {
    // The last owner may be a request resuming inside a reply's signal, where
    // deleting the reply's parent at once would pull the floor from under it.
    NetworkAccess network(new QNetworkAccessManager, [](QNetworkAccessManager* network) {
        if (network->findChildren<QNetworkReply*>().isEmpty())
            delete network;
        else
            network->deleteLater();
    });
    NetworkProxy::prepare(*network);
    return network;
}

QNetworkRequest jsonRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    return request;
}

QCoro::Task<Exchange> send(NetworkAccess network, QNetworkRequest request, QByteArray verb,
                           QByteArray body, std::chrono::milliseconds timeout, qint64 maxReplyBytes,
                           std::function<void()> whileSending) {
    const auto timeoutMs =
        static_cast<int>(std::min<qint64>(timeout.count(), std::numeric_limits<int>::max()));
    // The transfer time-out only measures silence; the deadline below bounds the
    // whole exchange, so a server that trickles bytes cannot keep it open.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Bodies come as sent, so the size limit counts what arrives and no small
    // compressed body unfolds into a huge one. (Qt's own decompression also
    // stalls an endless compressed reply after a few megabytes.)
    request.setRawHeader("Accept-Encoding", "identity");
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());

    QNetworkReply* raw = nullptr;
    if (verb == "GET")
        raw = network->get(request);
    else if (verb == "POST")
        raw = network->post(request, body);
    else
        raw = network->sendCustomRequest(request, verb, body);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // Read as it arrives, so an oversized or endless reply is stopped at the
    // limit instead of being held whole. Abort ends the exchange at once (the
    // coroutine may resume inside it), so nothing is touched after it.
    auto reading = std::make_shared<Reading>();
    auto refuse = [reading](QNetworkReply* r) {
        reading->tooLarge = true;
        reading->body.clear();
        r->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                     [reading, refuse, maxReplyBytes, r = reply.get()] {
                         const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
                         if (!reading->tooLarge && length.isValid() &&
                             length.toLongLong() > maxReplyBytes)
                             refuse(r);
                     });
    QObject::connect(
        reply.get(), &QNetworkReply::readyRead, reply.get(),
        [reading, refuse, maxReplyBytes, r = reply.get()] {
            if (reading->tooLarge)
                return;
            const qint64 needed = reading->body.size() + r->bytesAvailable();
            if (needed > maxReplyBytes) {
                refuse(r);
                return;
            }
            // Grow as usual, but never past the limit: a doubling
            // at 16 MiB would briefly hold 48.
            if (needed > reading->body.capacity())
                reading->body.reserve(std::min<qint64>(
                    std::max<qint64>(needed, 2 * reading->body.capacity()), maxReplyBytes));
            reading->body += r->readAll();
        });
    // Bounding the buffer right after the request is made has no effect: it
    // reaches the network thread only once the request has started there, on
    // the next turn of the event loop.
    QTimer::singleShot(0, reply.get(),
                       [r = reply.get()] { r->setReadBufferSize(kReadBufferBytes); });

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    deadline.start(timeoutMs);
    // Qt starts a request on the event loop's next turn, and its network
    // thread then asks this thread for the body: each waits for whatever the
    // caller does before returning there (a repaint, a flush to the display).
    // Both are handed over here instead, so the request travels meanwhile. The
    // buffer bound queued above follows the start, as it would on that turn.
    QCoreApplication::sendPostedEvents(reply.get(), QEvent::MetaCall);
    if (whileSending) {
        whileSending();
        QCoreApplication::sendPostedEvents(reply.get(), QEvent::MetaCall);
    }

    co_await reply.get();
    deadline.stop();

    Exchange exchange;
    if (reading->tooLarge) {
        exchange.error = tooLargeText(maxReplyBytes);
        co_return exchange;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Nothing else aborts our replies, so a cancel is Qt's transfer time-out.
    if (timedOut || error == QNetworkReply::OperationCanceledError ||
        error == QNetworkReply::TimeoutError) {
        exchange.error = timeoutText(timeout);
        co_return exchange;
    }
    // Whether the proxy asked and got nothing or refused what it got: no retry.
    if (error == QNetworkReply::ProxyAuthenticationRequiredError) {
        exchange.error = NetworkProxy::refusedText();
        co_return exchange;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(error) || !status.isValid()) {
        exchange.error = reply->errorString();
        if (exchange.error.isEmpty())
            exchange.error = QStringLiteral("no answer from the server");
        // Qt tells a dead proxy from a dead server only by its wording ("Proxy
        // connection refused", or the server's name as not found), the same
        // codes as for the server behind a live proxy; a look at the proxy
        // itself tells which it was.
        if (mayBeTheProxy(error)) {
            const QNetworkProxy proxy = NetworkProxy::proxyFor(request.url());
            if (co_await NetworkProxy::isUnreachable(proxy))
                exchange.error = NetworkProxy::unreachableText(proxy);
        }
        co_return exchange;
    }
    if (reading->body.size() + reply->bytesAvailable() > maxReplyBytes) {
        exchange.error = tooLargeText(maxReplyBytes);
        co_return exchange;
    }
    reading->body += reply->readAll();
    exchange.status = status.toInt();
    exchange.contentType = reply->rawHeader("Content-Type");
    exchange.body = std::exchange(reading->body, {});
    co_return exchange;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString cleartextRefusal(const QUrl& url) {
    if (url.scheme() != QLatin1String("http") || isLoopbackHost(url.host()))
        return {};
    return QCoreApplication::translate("http", "明文 http:// 只允许用于本机地址: %1")
        .arg(url.host());
}

QCoro::Task<Exchange> sendConfidential(NetworkAccess network, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::chrono::milliseconds timeout, qint64 maxReplyBytes,
                                       std::function<void()> whileSending) {
    const QString refusal = cleartextRefusal(request.url());
    if (!refusal.isEmpty()) {
        if (whileSending)
            whileSending();
        Exchange exchange;
        exchange.error = refusal;
        co_return exchange;
    }
    co_return co_await send(std::move(network), std::move(request), std::move(verb),
                            std::move(body), timeout, maxReplyBytes, std::move(whileSending));
}

QString tooLargeText(qint64 maxReplyBytes) {
    return QStringLiteral("the answer is larger than ") + sizeText(maxReplyBytes);
}

std::optional<QString> decodeBody(QByteArrayView body, const QByteArray& contentType) {
    return decode(charsetFor(contentType), body);
}

nlohmann::ordered_json parseObject(const QString& text) {
    return parseUtf8Object(text.toUtf8());
}

nlohmann::ordered_json parseBodyObject(const Exchange& exchange) {
    const Charset charset = charsetFor(exchange.contentType);
    const QByteArray& body = exchange.body;
    // UTF-8 is what the parser reads, and plain ASCII reads the same under all
    // three of the protocol's rules: both go to it without a copy.
    if (charset.kind == Charset::Utf8) {
        try {
            return parseUtf8Object(body);
        } catch (const ProtocolError&) {
            // Malformed UTF-8 also fails the parse; say which it was.
            if (!decode(charset, body))
                throwUndecodable();
            throw;
        }
    }
    if (charset.kind != Charset::Named && isAscii(body))
        return parseUtf8Object(body);
    if (charset.kind == Charset::Latin1)
        return parseUtf8Object(latin1ToUtf8(body));
    const std::optional<QString> text = decode(charset, body);
    if (!text)
        throwUndecodable();
    return parseObject(*text);
}

QString statusMessage(int status, const QString& body) {
    return QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + body;
}

QString statusMessage(const Exchange& exchange) {
    const bool cut = exchange.body.size() > kShownFailureBodyBytes;
    const QByteArrayView shown =
        cut ? QByteArrayView(exchange.body).first(kShownFailureBodyBytes) : exchange.body;
    std::optional<QString> text = decode(charsetFor(exchange.contentType), shown, cut);
    if (!text)
        throwUndecodable();
    if (!cut)
        return statusMessage(exchange.status, *text);
    // A UTF-16 body cut inside a surrogate pair keeps the first half; it goes too.
    if (!text->isEmpty() && text->back().isHighSurrogate())
        text->chop(1);
    return statusMessage(exchange.status, *text + QStringLiteral("…"));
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
