/*
 * Parses JSON replies to a command with CommandResponse::fromJson, one table row per reply, and
 * compares success, text and message with the row. The valid column splits the run: false means
 * that a ProtocolError must be thrown, and the remaining cells are then placeholders that are not
 * compared.
 */
#include "models/command_response.h"
#include "models/protocol_error.h"

#include <QTest>

namespace {

QVariant optional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

class TstCommandResponse : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data();
    void fromJson();
};

void TstCommandResponse::fromJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("message");

    const QVariant none;
    // In the raw string \r\n is a JSON escape that the parser decodes, in the expected literal it
    // is a C++ escape. Both end up as a carriage return and a line feed, which must stay in the
    // text.
    QTest::newRow("output with raw_hex dropped")
        << QStringLiteral(R"({"success":true,"raw_hex":"0d0a","text":"北京\r\nPEK"})") << true
        << true << QVariant(QStringLiteral("北京\r\nPEK")) << none;
    QTest::newRow("all optional keys null")
        << QStringLiteral(R"({"success":true,"raw_hex":null,"text":null,"message":null})") << true
        << true << none << none;
    QTest::newRow("success only") << QStringLiteral(R"({"success":true})") << true << true << none
                                  << none;
    // A refusal is a valid reply: success is false and the reason sits in message, with no
    // exception.
    QTest::newRow("refusal") << QStringLiteral(R"({"success":false,"message":"INVALID"})") << true
                             << false << none << QVariant(QStringLiteral("INVALID"));
    QTest::newRow("unknown keys ignored")
        << QStringLiteral(R"({"success":true,"session_id":5,"extra":[]})") << true << true << none
        << none;
    // The type of raw_hex is checked although no result field is compared for it: a string or null
    // passes, the number 12 does not.
    QTest::newRow("number raw_hex")
        << QStringLiteral(R"({"success":true,"raw_hex":12})") << false << false << none << none;
    QTest::newRow("array text") << QStringLiteral(R"({"success":true,"text":["a"]})") << false
                                << false << none << none;
    QTest::newRow("number message")
        << QStringLiteral(R"({"success":false,"message":3})") << false << false << none << none;
    QTest::newRow("missing success")
        << QStringLiteral(R"({"text":"x"})") << false << false << none << none;
    // There is no default for success. Null is refused like an absent key, unlike null in the
    // optional keys.
    QTest::newRow("null success") << QStringLiteral(R"({"success":null,"text":"x"})") << false
                                  << false << none << none;
    QTest::newRow("not an object") << QStringLiteral(R"("text")") << false << false << none << none;
}

void TstCommandResponse::fromJson() {
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(bool, success);
    QFETCH(QVariant, text);
    QFETCH(QVariant, message);

    const auto parsed = nlohmann::ordered_json::parse(json.toStdString());
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, CommandResponse::fromJson(parsed));
        return;
    }
    const CommandResponse response = CommandResponse::fromJson(parsed);
    QCOMPARE(response.success, success);
    QCOMPARE(optional(response.text), text);
    QCOMPARE(optional(response.message), message);
}

QTEST_GUILESS_MAIN(TstCommandResponse)
#include "tst_command_response.moc"
