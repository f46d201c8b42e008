/*
 * Checks the free functions of the http namespace that turn reply bytes into text, JSON and
 * messages, and that build requests. Cases with many inputs come as pairs: the `_data` slot fills
 * a table, and Qt Test then runs the slot of the same name once per row, where QFETCH reads the
 * columns by name and type. No server takes part: a reply is an http::Exchange filled in by hand
 * with status, content type and body. The expected texts are written out in full, so a change of
 * wording, byte limit or charset default shows up here.
 */
#include "models/protocol_error.h"
#include "services/http_support.h"

#include <QTest>

using nlohmann::ordered_json;

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in `_data` is not a test of its own but the table for its namesake,
// so the two must be renamed together.
class TstHttpSupport : public QObject {
    Q_OBJECT

private slots:
    void decodeBody_data();
    void decodeBody();
    void dumpWritesCompactUnescapedUtf8InKeyOrder();
    void dumpEscapesOnlyWhatJsonRequires();
    void parseObject_data();
    void parseObject();
    void jsonRequestCarriesExactlyTheProtocolHeaders();
    void parseBodyObject_data();
    void parseBodyObject();
    void deeplyNestedJsonIsRefused();
    void statusMessageShowsTheStartOfTheBody_data();
    void statusMessageShowsTheStartOfTheBody();
    void tooLargeTextNamesTheLimit();
    void cleartextRefusal_data();
    void cleartextRefusal();
};

// Rows with `decodes` false carry an empty `text`, which the test does not look at. A failure is
// thus told apart from a body that decodes to nothing: the last row expects a value that holds an
// empty string.
void TstHttpSupport::decodeBody_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("text");

    // Six bytes, three for each character. Read as ISO-8859-1, the same bytes give six characters,
    // one per byte, so the two expected texts show which charset was applied.
    const QByteArray chinese = QStringLiteral("中文").toUtf8();
    const QString chineseAsLatin1 = QString::fromLatin1(chinese);

    // The default depends on the media type: a JSON type without a charset is read as UTF-8, while
    // text/plain or no header at all is read as ISO-8859-1. The rows down to the missing header
    // feed the same six bytes, so only the header decides the result.
    QTest::newRow("json without charset is UTF-8")
        << QByteArray("application/json") << chinese << true << QStringLiteral("中文");
    QTest::newRow("json media type is case-insensitive")
        << QByteArray("Application/JSON") << chinese << true << QStringLiteral("中文");
    QTest::newRow("json with utf-8") << QByteArray("application/json; charset=utf-8") << chinese
                                     << true << QStringLiteral("中文");
    QTest::newRow("quoted upper-case charset") << QByteArray("application/json;charset=\"UTF-8\"")
                                               << chinese << true << QStringLiteral("中文");
    QTest::newRow("charset after another parameter")
        << QByteArray("text/plain; format=flowed; charset=utf-8") << chinese << true
        << QStringLiteral("中文");
    QTest::newRow("text/plain without charset is ISO-8859-1")
        << QByteArray("text/plain") << chinese << true << chineseAsLatin1;
    QTest::newRow("missing header is ISO-8859-1")
        << QByteArray() << chinese << true << chineseAsLatin1;
    QTest::newRow("named latin1") << QByteArray("text/plain; charset=latin1")
                                  << QByteArray("caf\xe9") << true << QStringLiteral("café");
    // A lone 0xE9 at the end is malformed UTF-8. Decoding it to é therefore shows that the named
    // charset beats the JSON default.
    QTest::newRow("named ISO-8859-1 overrides json")
        << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("caf\xe9") << true
        << QStringLiteral("café");
    // Byte 0x80 becomes the control character U+0080 here and the euro sign in the windows-1252
    // row below. Together the two rows keep the ISO-8859-1 fallback from being swapped for the
    // similar Windows table.
    QTest::newRow("unknown charset falls back to ISO-8859-1")
        << QByteArray("application/json; charset=x-no-such-charset") << QByteArray("caf\x80\xe9")
        << true << QStringLiteral("caf\u0080é");
    QTest::newRow("windows-1252 by its own table")
        << QByteArray("text/plain; charset=windows-1252") << QByteArray("\x80 caf\xe9") << true
        << QStringLiteral("€ café");
    // Two bytes per character: D6 D0 is 中 and CE C4 is 文.
    QTest::newRow("GBK") << QByteArray("text/plain; charset=GBK") << QByteArray("\xd6\xd0\xce\xc4")
                         << true << QStringLiteral("中文");
    // 81 30 81 30 is a single character, U+0080. The ASCII after it checks that the decoder goes
    // back to one byte per character once the four bytes are used up.
    QTest::newRow("GB18030 four-byte character")
        << QByteArray("application/json; charset=gb18030") << QByteArray("\x81\x30\x81\x30 PEK")
        << true << QStringLiteral("\u0080 PEK");
    QTest::newRow("Big5") << QByteArray("text/plain; charset=big5")
                          << QByteArray("\xa4\xa4\xa4\xe5") << true << QStringLiteral("中文");
    // FF FE marks little-endian order and is not part of the text. The units after it are 2D 4E,
    // read as U+4E2D, and 87 65, read as U+6587.
    QTest::newRow("UTF-16 with byte order mark")
        << QByteArray("application/json; charset=utf-16")
        << QByteArray("\xff\xfe\x2d\x4e\x87\x65", 6) << true << QStringLiteral("中文");
    // The length is passed because a QByteArray built from a bare C string ends at the first zero
    // byte, which would leave only "A". The other rows with zero bytes inside need it for the same
    // reason.
    QTest::newRow("UTF-16LE") << QByteArray("text/plain; charset=UTF-16LE")
                              << QByteArray("A\0B\0", 4) << true << QStringLiteral("AB");
    // D6 opens a two-byte character, but 0x20 cannot be its second byte. The whole body is
    // refused; no replacement character takes the place of the bad pair.
    QTest::newRow("GBK refuses a broken pair")
        << QByteArray("text/plain; charset=gbk") << QByteArray("\xd6\x20") << false << QString();
    // The first pair is complete, yet CE has no partner. The decoder must check for unfinished
    // input at the end, or this would pass as a shortened text.
    QTest::newRow("GBK cut off at the end") << QByteArray("text/plain; charset=gbk")
                                            << QByteArray("\xd6\xd0\xce") << false << QString();
    QTest::newRow("UTF-16 with an odd byte") << QByteArray("text/plain; charset=utf-16le")
                                             << QByteArray("A\0B", 3) << false << QString();
    QTest::newRow("UTF-32LE") << QByteArray("text/plain; charset=utf-32le")
                              << QByteArray("\x2d\x4e\0\0", 4) << true << QStringLiteral("中");
    // Little-endian 00 00 11 00 is 0x110000, one past the last code point, U+10FFFF.
    QTest::newRow("UTF-32 beyond Unicode") << QByteArray("text/plain; charset=utf-32le")
                                           << QByteArray("\0\0\x11\0", 4) << false << QString();
    // The first unit is 0xD800, a high surrogate, and must be followed by a low one. Here 0x0041,
    // a plain "A", comes next.
    QTest::newRow("UTF-16 lone surrogate")
        << QByteArray("text/plain; charset=utf-16le") << QByteArray("\x00\xd8\x41\x00", 4) << false
        << QString();
    QTest::newRow("ascii") << QByteArray("text/plain; charset=US-ASCII") << QByteArray("abc")
                           << true << QStringLiteral("abc");
    QTest::newRow("ascii refuses a high byte")
        << QByteArray("text/plain; charset=ascii") << QByteArray("caf\xe9") << false << QString();
    QTest::newRow("invalid UTF-8 byte")
        << QByteArray("application/json") << QByteArray("{\"a\":\"\xff\"}") << false << QString();
    // E4 B8 are the first two of the three bytes of 中, so the text before them is sound and only
    // the end is missing.
    QTest::newRow("UTF-8 sequence cut off at the end")
        << QByteArray("application/json") << QByteArray("ab\xe4\xb8") << false << QString();
    // C0 AF would spell "/" (0x2F) in two bytes. UTF-8 allows only the shortest form, so a decoder
    // that merely joins the bits would accept too much.
    QTest::newRow("overlong UTF-8")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("\xc0\xaf") << false << QString();
    // ED A0 80 works out to U+D800, a surrogate, which UTF-8 may not encode.
    QTest::newRow("encoded surrogate")
        << QByteArray("application/json") << QByteArray("\xed\xa0\x80") << false << QString();
    QTest::newRow("empty body") << QByteArray("application/json") << QByteArray() << true
                                << QString();
}

// QCOMPARE leaves the function when it fails, so the dereference below is reached only when the
// optional holds a value.
void TstHttpSupport::decodeBody() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QString, text);

    const std::optional<QString> decoded = http::decodeBody(body, contentType);
    QCOMPARE(decoded.has_value(), decodes);
    if (decodes)
        QCOMPARE(*decoded, text);
}

void TstHttpSupport::dumpWritesCompactUnescapedUtf8InKeyOrder() {
    ordered_json json = ordered_json::object();
    json["z"] = http::toStd(QStringLiteral("航班 é"));
    json["a"] = 9000;
    json["m"] = true;
    json["n"] = nullptr;
    json["o"] = ordered_json::object({{"k", ordered_json::array({1, "x"})}});

    QCOMPARE(http::dump(json), QStringLiteral("{\"z\":\"航班 é\",\"a\":9000,\"m\":true,\"n\":null,"
                                              "\"o\":{\"k\":[1,\"x\"]}}")
                                   .toUtf8());
}

// The quote, the backslash, the newline and the tab need an escape; the slash may be escaped in
// JSON but is expected bare.
void TstHttpSupport::dumpEscapesOnlyWhatJsonRequires() {
    ordered_json json = ordered_json::object();
    json["t"] = http::toStd(QStringLiteral("a\"b\\c\nd\te/f"));
    // In a raw literal \n is a backslash and an "n", just as it has to appear in the JSON output.
    const QByteArray expected = R"({"t":"a\"b\\c\nd\te/f"})";
    QCOMPARE(http::dump(json), expected);
    // What is written reads back to the same text.
    QCOMPARE(http::toQString(ordered_json::parse(http::dump(json).toStdString())["t"]),
             QStringLiteral("a\"b\\c\nd\te/f"));
}

// Being valid JSON is not enough: arrays, numbers, strings and null parse well but are refused,
// since callers go on to look up keys.
void TstHttpSupport::parseObject_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("object") << QStringLiteral(R"({"a":"中","b":[1]})") << true;
    QTest::newRow("empty object with blanks") << QStringLiteral(" {} \n") << true;
    QTest::newRow("array") << QStringLiteral("[]") << false;
    QTest::newRow("number") << QStringLiteral("1") << false;
    // The text includes its quotes, so this is a JSON string whose content merely looks like an
    // object.
    QTest::newRow("string") << QStringLiteral(R"("{}")") << false;
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("truncated") << QStringLiteral(R"({"a":)") << false;
    // The parser must reach the end of the text; stopping after the first complete value would
    // accept this row.
    QTest::newRow("trailing garbage") << QStringLiteral("{} x") << false;
    QTest::newRow("plain text") << QStringLiteral("oops") << false;
}

void TstHttpSupport::parseObject() {
    QFETCH(QString, text);
    QFETCH(bool, valid);

    // Both broken JSON and JSON of the wrong kind must surface as ProtocolError, so callers need
    // to catch only one type and no exception of the JSON library.
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, http::parseObject(text));
        return;
    }
    const ordered_json json = http::parseObject(text);
    QVERIFY(json.is_object());
}

void TstHttpSupport::jsonRequestCarriesExactlyTheProtocolHeaders() {
    const QNetworkRequest request = http::jsonRequest(QUrl(QStringLiteral("https://h/api/v1/x")));
    // Comparing the whole list fixes the number and order of the headers as well, so one more
    // header set by default would fail here.
    QCOMPARE(request.rawHeaderList(), (QList<QByteArray>{"Content-Type", "Accept"}));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.rawHeader("Accept"), QByteArray("application/json"));
}

// Bodies go to the parser by their charset; the text of "v" says what arrived.
void TstHttpSupport::parseBodyObject_data() {
    // `error` decides how a row is judged: when it is empty the body must parse and "v" must equal
    // `value`, otherwise the message must equal `error` and `value` is unused.
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");

    const QByteArray chinese = QStringLiteral(R"({"v":"中文"})").toUtf8();
    QTest::newRow("UTF-8") << QByteArray("application/json") << chinese << QStringLiteral("中文")
                           << QString();
    // The mark EF BB BF must be dropped before parsing and must not count as text in front of the
    // object.
    QTest::newRow("UTF-8 with byte order mark")
        << QByteArray("application/json") << QByteArray("\xef\xbb\xbf") + chinese
        << QStringLiteral("中文") << QString();
    QTest::newRow("ISO-8859-1 high byte")
        << QByteArray("text/plain") << QByteArray("{\"v\":\"caf\xe9\"}") << QStringLiteral("café")
        << QString();
    QTest::newRow("ISO-8859-1 reading of UTF-8 bytes")
        << QByteArray("text/plain") << chinese
        << QString::fromLatin1(QStringLiteral("中文").toUtf8()) << QString();
    QTest::newRow("ASCII") << QByteArray("application/json; charset=ascii")
                           << QByteArray(R"({"v":"\u4e2d"})") << QStringLiteral("中") << QString();
    QTest::newRow("GBK") << QByteArray("application/json; charset=gbk")
                         << QByteArray("{\"v\":\"\xd6\xd0\xce\xc4\"}") << QStringLiteral("中文")
                         << QString();
    // Nine characters of two bytes make the 18 bytes. "-N" is 2D 4E, the little-endian form of 中.
    QTest::newRow("UTF-16LE") << QByteArray("application/json; charset=utf-16le")
                              << QByteArray("{\0\"\0v\0\"\0:\0\"\0-N\"\0}\0", 18)
                              << QStringLiteral("中") << QString();
    // C3 announces a second byte, but the closing quote follows. The fault has to be reported as
    // one of the charset, although the JSON around it looks complete.
    QTest::newRow("malformed UTF-8 inside a string")
        << QByteArray("application/json") << QByteArray("{\"v\":\"\xc3\"}") << QString()
        << QStringLiteral("the answer cannot be decoded by its charset");
    // The object is already closed when the bad byte comes. The expected message still speaks of
    // the charset and not of trailing garbage, so the bytes past the object are checked too.
    QTest::newRow("malformed UTF-8 outside the value")
        << QByteArray("application/json") << QByteArray("{\"v\":1}\xff") << QString()
        << QStringLiteral("the answer cannot be decoded by its charset");
    // Here the charset is fine and the JSON is not. The position counts from 1, so the first byte
    // of the body is byte 1.
    QTest::newRow("valid UTF-8, not JSON")
        << QByteArray("application/json") << QStringLiteral("中").toUtf8() << QString()
        << QStringLiteral("the answer is not valid JSON (at byte 1)");
    QTest::newRow("not an object")
        << QByteArray("application/json") << QByteArray("[1]") << QString()
        << QStringLiteral("the answer is not a JSON object");
    QTest::newRow("ASCII with a high byte")
        << QByteArray("application/json; charset=us-ascii") << QByteArray("{\"v\":\"\xe9\"}")
        << QString() << QStringLiteral("the answer cannot be decoded by its charset");
    QTest::newRow("GBK broken") << QByteArray("application/json; charset=gbk")
                                << QByteArray("{\"v\":\"\xd6\"}") << QString()
                                << QStringLiteral("the answer cannot be decoded by its charset");
}

void TstHttpSupport::parseBodyObject() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, value);
    QFETCH(QString, error);

    http::Exchange exchange;
    exchange.status = 200;
    exchange.contentType = contentType;
    exchange.body = body;
    // Both outcomes are checked. A row that should fail but parses is stopped by QVERIFY2, and a
    // row that should parse but throws ends in the handler, where the message differs from the
    // empty `error`.
    try {
        const ordered_json json = http::parseBodyObject(exchange);
        QVERIFY2(error.isEmpty(), "parsed where it should fail");
        QCOMPARE(http::toQString(json.at("v")), value);
    } catch (const ProtocolError& failure) {
        QCOMPARE(QString::fromStdString(failure.what()), error);
    }
}

// Printing a nested value recurses once per level, so a hostile reply of a
// few megabytes of "[" would overflow the stack; it is refused instead.
void TstHttpSupport::deeplyNestedJsonIsRefused() {
    http::Exchange exchange;
    exchange.status = 200;
    exchange.contentType = "application/json";
    // One million opening and as many closing brackets: about 2 MB, well-formed JSON, and an
    // object at the top. Only the depth can be the reason for the refusal.
    const int depth = 1000000;
    exchange.body =
        R"({"type":"commands","commands":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    QVERIFY_THROWS_EXCEPTION(ProtocolError, http::parseBodyObject(exchange));

    // Brackets inside strings do not count, and ordinary nesting passes.
    exchange.body = R"({"a":")" + QByteArray(100000, '[') + R"(","b":[[[{"c":[]}]]]})";
    QVERIFY(http::parseBodyObject(exchange).is_object());
    exchange.body = QByteArray(http::kMaxJsonDepth, '[') + QByteArray(http::kMaxJsonDepth, ']');
    QVERIFY_THROWS_EXCEPTION(ProtocolError,
                             http::parseBodyObject(exchange)); // an array, not an object
    // The object counts as a level itself. With kMaxJsonDepth - 1 arrays inside it the depth is
    // exactly kMaxJsonDepth, which is still allowed.
    exchange.body = "{\"a\":" + QByteArray(http::kMaxJsonDepth - 1, '[') +
                    QByteArray(http::kMaxJsonDepth - 1, ']') + "}";
    QVERIFY(http::parseBodyObject(exchange).is_object());
    // One array more makes kMaxJsonDepth + 1 levels, the smallest depth that is refused.
    exchange.body = "{\"a\":" + QByteArray(http::kMaxJsonDepth, '[') +
                    QByteArray(http::kMaxJsonDepth, ']') + "}";
    QVERIFY_THROWS_EXCEPTION(ProtocolError, http::parseBodyObject(exchange));
}

// The cut is made at 4096 bytes of the raw body, not at 4096 characters, and the ellipsis appears
// only when something was left out. A multi-byte character split by the cut must vanish without
// making the rest undecodable.
void TstHttpSupport::statusMessageShowsTheStartOfTheBody_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QString a4k(4096, QLatin1Char('a'));
    QTest::newRow("short body whole")
        << QByteArray("text/plain") << QByteArray("oops") << QStringLiteral("HTTP 500: oops");
    QTest::newRow("exactly 4 KiB whole")
        << QByteArray("text/plain") << QByteArray(4096, 'a') << QStringLiteral("HTTP 500: ") + a4k;
    QTest::newRow("one byte more is cut")
        << QByteArray("text/plain") << QByteArray(4097, 'a')
        << QStringLiteral("HTTP 500: ") + a4k + QStringLiteral("…");
    // 1366 characters of three bytes: the cut falls inside the last one.
    QTest::newRow("UTF-8 character cut in two is dropped")
        << QByteArray("text/plain; charset=utf-8") << QString(1366, QChar(0x4e2d)).toUtf8()
        << QStringLiteral("HTTP 500: ") + QString(1365, QChar(0x4e2d)) + QStringLiteral("…");
    // The two bad bytes are at offsets 4096 and 4097, just past the cut. Decoding the whole body
    // first and shortening it afterwards would fail on them.
    QTest::newRow("malformed bytes after the cut are not read")
        << QByteArray("application/json") << QByteArray(4096, 'a') + QByteArray("\xff\xff")
        << QStringLiteral("HTTP 500: ") + a4k + QStringLiteral("…");
    // The leading "a" shifts the pairs by one. Of the first 4096 bytes, one is the letter and 4095
    // are 0xB0, which makes 2047 pairs and a single byte to drop. B0 B0 is U+978D in GBK.
    QTest::newRow("GBK pair cut in two is dropped")
        << QByteArray("text/plain; charset=gbk") << QByteArray("a") + QByteArray(4096, '\xb0')
        << QStringLiteral("HTTP 500: a") + QString(2047, QChar(0x978d)) + QStringLiteral("…");
    // 2047 letters, then a pair whose low half lies past the cut.
    const QString utf16 = QString(2047, QLatin1Char('a')) + QStringLiteral("\U0001F600 more");
    // The letters fill 4094 bytes, so the cut at 4096 keeps the high surrogate and loses the low
    // one. The half pair must be dropped too.
    QTest::newRow("UTF-16 pair cut in two is dropped")
        << QByteArray("text/plain; charset=utf-16le")
        << QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)
        << QStringLiteral("HTTP 500: ") + QString(2047, QLatin1Char('a')) + QStringLiteral("…");
}

void TstHttpSupport::statusMessageShowsTheStartOfTheBody() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    http::Exchange exchange;
    exchange.status = 500;
    exchange.contentType = contentType;
    exchange.body = body;
    QCOMPARE(http::statusMessage(exchange), message);
}

// The limit is given in the unit that expresses it as a whole number: 4096 is 4 KiB, while 1000
// stays in bytes. The first line also pins kMaxReplyBytes to 16 MiB.
void TstHttpSupport::tooLargeTextNamesTheLimit() {
    QCOMPARE(http::tooLargeText(http::kMaxReplyBytes),
             QStringLiteral("the answer is larger than 16 MiB"));
    QCOMPARE(http::tooLargeText(4096), QStringLiteral("the answer is larger than 4 KiB"));
    QCOMPARE(http::tooLargeText(1000), QStringLiteral("the answer is larger than 1000 bytes"));
}

void TstHttpSupport::cleartextRefusal_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refusedHost"); // empty when allowed
    QTest::newRow("127.0.0.1") << QStringLiteral("http://127.0.0.1:8787/api/v1") << QString();
    QTest::newRow("elsewhere in 127/8") << QStringLiteral("http://127.45.6.7/api/v1") << QString();
    QTest::newRow("localhost") << QStringLiteral("http://localhost:8787/api/v1") << QString();
    QTest::newRow("LOCALHOST") << QStringLiteral("http://LOCALHOST/api/v1") << QString();
    QTest::newRow("::1") << QStringLiteral("http://[::1]:8787/api/v1") << QString();
    QTest::newRow("https anywhere") << QStringLiteral("https://10.0.0.5/api/v1") << QString();
    // An address in a private network still belongs to another machine, so plain http to it is
    // refused like to any public host.
    QTest::newRow("private address")
        << QStringLiteral("http://10.0.0.5:8787/api/v1") << QStringLiteral("10.0.0.5");
    QTest::newRow("name") << QStringLiteral("http://gw.example/api/v1")
                          << QStringLiteral("gw.example");
    // The host has to be judged as a whole. A test for a leading "127." or "localhost" would let
    // this row and the next one through.
    QTest::newRow("name that starts like loopback")
        << QStringLiteral("http://127.0.0.1.gw.example/api/v1")
        << QStringLiteral("127.0.0.1.gw.example");
    QTest::newRow("name that starts with localhost")
        << QStringLiteral("http://localhost.gw.example/") << QStringLiteral("localhost.gw.example");
    QTest::newRow("any address") << QStringLiteral("http://0.0.0.0:8787/")
                                 << QStringLiteral("0.0.0.0");
    // QUrl::host() gives an IPv6 address without its brackets, and the expected message shows it
    // in that form.
    QTest::newRow("IPv6 elsewhere")
        << QStringLiteral("http://[fd00::1]/") << QStringLiteral("fd00::1");
}

// An empty string means the URL may be used. Otherwise the text ends with the host, so the user
// can see which address was turned down.
void TstHttpSupport::cleartextRefusal() {
    QFETCH(QString, url);
    QFETCH(QString, refusedHost);
    const QString refusal = http::cleartextRefusal(QUrl(url));
    if (refusedHost.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QCOMPARE(refusal, QStringLiteral("明文 http:// 只允许用于本机地址: ") + refusedHost);
}

// Runs on QCoreApplication, so no display is needed. The .moc file is included because the class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstHttpSupport)
#include "tst_http_support.moc"
