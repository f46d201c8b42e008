#include "models/protocol_error.h"
#include "services/http_support.h"

#include <QTest>

using nlohmann::ordered_json;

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
};

void TstHttpSupport::decodeBody_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("text");

    const QByteArray chinese = QStringLiteral("中文").toUtf8();
    const QString chineseAsLatin1 = QString::fromLatin1(chinese);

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
    QTest::newRow("named ISO-8859-1 overrides json")
        << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("caf\xe9") << true
        << QStringLiteral("café");
    QTest::newRow("unknown charset falls back to ISO-8859-1")
        << QByteArray("application/json; charset=windows-1252") << QByteArray("caf\xe9") << true
        << QStringLiteral("café");
    QTest::newRow("ascii") << QByteArray("text/plain; charset=US-ASCII") << QByteArray("abc")
                           << true << QStringLiteral("abc");
    QTest::newRow("ascii refuses a high byte")
        << QByteArray("text/plain; charset=ascii") << QByteArray("caf\xe9") << false << QString();
    QTest::newRow("invalid UTF-8 byte")
        << QByteArray("application/json") << QByteArray("{\"a\":\"\xff\"}") << false << QString();
    QTest::newRow("UTF-8 sequence cut off at the end")
        << QByteArray("application/json") << QByteArray("ab\xe4\xb8") << false << QString();
    QTest::newRow("overlong UTF-8")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("\xc0\xaf") << false << QString();
    QTest::newRow("encoded surrogate")
        << QByteArray("application/json") << QByteArray("\xed\xa0\x80") << false << QString();
    QTest::newRow("empty body") << QByteArray("application/json") << QByteArray() << true
                                << QString();
}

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

void TstHttpSupport::dumpEscapesOnlyWhatJsonRequires() {
    ordered_json json = ordered_json::object();
    json["t"] = http::toStd(QStringLiteral("a\"b\\c\nd\te/f"));
    const QByteArray expected = R"({"t":"a\"b\\c\nd\te/f"})";
    QCOMPARE(http::dump(json), expected);
    // What is written reads back to the same text.
    QCOMPARE(http::toQString(ordered_json::parse(http::dump(json).toStdString())["t"]),
             QStringLiteral("a\"b\\c\nd\te/f"));
}

void TstHttpSupport::parseObject_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("object") << QStringLiteral(R"({"a":"中","b":[1]})") << true;
    QTest::newRow("empty object with blanks") << QStringLiteral(" {} \n") << true;
    QTest::newRow("array") << QStringLiteral("[]") << false;
    QTest::newRow("number") << QStringLiteral("1") << false;
    QTest::newRow("string") << QStringLiteral(R"("{}")") << false;
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("truncated") << QStringLiteral(R"({"a":)") << false;
    QTest::newRow("trailing garbage") << QStringLiteral("{} x") << false;
    QTest::newRow("plain text") << QStringLiteral("oops") << false;
}

void TstHttpSupport::parseObject() {
    QFETCH(QString, text);
    QFETCH(bool, valid);

    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, http::parseObject(text));
        return;
    }
    const ordered_json json = http::parseObject(text);
    QVERIFY(json.is_object());
}

void TstHttpSupport::jsonRequestCarriesExactlyTheProtocolHeaders() {
    const QNetworkRequest request = http::jsonRequest(QUrl(QStringLiteral("https://h/api/v1/x")));
    QCOMPARE(request.rawHeaderList(), (QList<QByteArray>{"Content-Type", "Accept"}));
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.rawHeader("Accept"), QByteArray("application/json"));
}

QTEST_GUILESS_MAIN(TstHttpSupport)
#include "tst_http_support.moc"
