/*
 * Runs JSON replies to a connect request through ConnectResponse::fromJson and compares success,
 * the session and the message. Rows marked invalid must throw a ProtocolError and stop there; the
 * others go on to the comparisons, where an absent optional field is an invalid QVariant. The JSON
 * key session_id ends up in the field sessionId.
 */
#include "models/connect_response.h"
#include "models/protocol_error.h"

#include <QTest>

namespace {

QVariant optional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

class TstConnectResponse : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data();
    void fromJson();
};

void TstConnectResponse::fromJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("sessionId");
    QTest::addColumn<QVariant>("message");

    const QVariant none;
    QTest::newRow("session only") << QStringLiteral(R"({"success":true,"session_id":"S1"})") << true
                                  << true << QVariant(QStringLiteral("S1")) << none;
    QTest::newRow("refusal in Chinese")
        << QStringLiteral(R"({"success":false,"message":"主机不可达"})") << true << false << none
        << QVariant(QStringLiteral("主机不可达"));
    QTest::newRow("nulls") << QStringLiteral(R"({"success":true,"session_id":null,"message":null})")
                           << true << true << none << none;
    // raw_hex is a number here and passes, because a connect reply treats it as one more unknown
    // key; CommandResponse refuses the same value type.
    QTest::newRow("unknown keys ignored")
        << QStringLiteral(R"({"extra":{"a":1},"success":false,"raw_hex":5})") << true << false
        << none << none;
    // An empty session id counts as present. QVariant(QString()) matches it because Qt treats a
    // null and an empty string as equal, whereas the invalid none would not match.
    QTest::newRow("empty strings kept")
        << QStringLiteral(R"({"success":true,"session_id":"","message":""})") << true << true
        << QVariant(QString()) << QVariant(QString());
    QTest::newRow("missing success")
        << QStringLiteral(R"({"session_id":"S1"})") << false << false << none << none;
    QTest::newRow("null success") << QStringLiteral(R"({"success":null})") << false << false << none
                                  << none;
    QTest::newRow("string success")
        << QStringLiteral(R"({"success":"true"})") << false << false << none << none;
    // No conversion to bool takes place: neither 1 nor the string "true" is accepted for success.
    QTest::newRow("number success")
        << QStringLiteral(R"({"success":1})") << false << false << none << none;
    QTest::newRow("number session")
        << QStringLiteral(R"({"success":true,"session_id":7})") << false << false << none << none;
    QTest::newRow("object message")
        << QStringLiteral(R"({"success":false,"message":{}})") << false << false << none << none;
    // The object inside would be valid, but the array around it is not unwrapped.
    QTest::newRow("not an object")
        << QStringLiteral(R"([{"success":true}])") << false << false << none << none;
}

void TstConnectResponse::fromJson() {
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(bool, success);
    QFETCH(QVariant, sessionId);
    QFETCH(QVariant, message);

    const auto parsed = nlohmann::ordered_json::parse(json.toStdString());
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, ConnectResponse::fromJson(parsed));
        return;
    }
    const ConnectResponse response = ConnectResponse::fromJson(parsed);
    QCOMPARE(response.success, success);
    QCOMPARE(optional(response.sessionId), sessionId);
    QCOMPARE(optional(response.message), message);
}

QTEST_GUILESS_MAIN(TstConnectResponse)
#include "tst_connect_response.moc"
