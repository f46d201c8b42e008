/*
 * Checks how LlmConfig goes to JSON and back, when it counts as complete, and what its text form
 * reveals. Writing is compared byte for byte through http::dump, so key order matters there, while
 * reading accepts the keys in another order. Parsing and validity are separate: fromJson throws a
 * ProtocolError for an absent or wrongly typed key but accepts empty strings, which isValid then
 * turns down. The text form replaces a non-empty key with three asterisks.
 */
#include "models/llm_config.h"
#include "models/protocol_error.h"
#include "services/http_support.h"

#include <QTest>

class TstLlmConfig : public QObject {
    Q_OBJECT

private slots:
    void toJsonWritesKeysInOrder();
    void fromJson_data();
    void fromJson();
    void isValid_data();
    void isValid();
    void toString_data();
    void toString();
};

void TstLlmConfig::toJsonWritesKeysInOrder() {
    const LlmConfig config(QStringLiteral("https://api.example/v1"), QStringLiteral("sk-密钥"),
                           QStringLiteral("gpt-4o-mini"));
    const QByteArray expected = QStringLiteral(R"({"baseUrl":"https://api.example/v1",)"
                                               R"("apiKey":"sk-密钥","model":"gpt-4o-mini"})")
                                    .toUtf8();
    QCOMPARE(http::dump(config.toJson()), expected);
    QCOMPARE(LlmConfig::fromJson(config.toJson()), config);
}

void TstLlmConfig::fromJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");

    QTest::newRow("all three") << QStringLiteral(R"({"baseUrl":"u","apiKey":"k","model":"m"})")
                               << true;
    QTest::newRow("other order and extra key")
        << QStringLiteral(R"({"model":"m","x":1,"apiKey":"k","baseUrl":"u"})") << true;
    // Accepted because parsing checks presence and type, not content. The same values fail
    // isValid.
    QTest::newRow("empty strings")
        << QStringLiteral(R"({"baseUrl":"","apiKey":"","model":""})") << true;
    QTest::newRow("model missing") << QStringLiteral(R"({"baseUrl":"u","apiKey":"k"})") << false;
    // Null does not stand in for an empty string here: all three keys need a string.
    QTest::newRow("apiKey null") << QStringLiteral(R"({"baseUrl":"u","apiKey":null,"model":"m"})")
                                 << false;
    QTest::newRow("baseUrl a number")
        << QStringLiteral(R"({"baseUrl":1,"apiKey":"k","model":"m"})") << false;
    QTest::newRow("not an object") << QStringLiteral(R"(["u","k","m"])") << false;
}

void TstLlmConfig::fromJson() {
    QFETCH(QString, json);
    QFETCH(bool, valid);

    const auto parsed = nlohmann::ordered_json::parse(json.toStdString());
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(ProtocolError, LlmConfig::fromJson(parsed));
        return;
    }
    const LlmConfig config = LlmConfig::fromJson(parsed);
    // Valid rows hold all three keys, which operator[] needs here: on a const JSON value it does
    // not insert an absent one.
    QCOMPARE(config.baseUrl(), QString::fromStdString(parsed["baseUrl"].get<std::string>()));
    QCOMPARE(config.apiKey(), QString::fromStdString(parsed["apiKey"].get<std::string>()));
    QCOMPARE(config.model(), QString::fromStdString(parsed["model"].get<std::string>()));
    // The extra key does not survive a round trip.
    QCOMPARE(config.toJson().size(), std::size_t(3));
}

void TstLlmConfig::isValid_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("valid");

    QTest::newRow("all set") << "u"
                             << "k"
                             << "m" << true;
    // A single blank makes the key non-empty, and that is enough for a valid record.
    QTest::newRow("blank key is not trimmed") << "u"
                                              << " "
                                              << "m" << true;
    QTest::newRow("empty base URL") << ""
                                    << "k"
                                    << "m" << false;
    QTest::newRow("empty key") << "u"
                               << ""
                               << "m" << false;
    QTest::newRow("empty model") << "u"
                                 << "k"
                                 << "" << false;
}

void TstLlmConfig::isValid() {
    QFETCH(QString, baseUrl);
    QFETCH(QString, apiKey);
    QFETCH(QString, model);
    QFETCH(bool, valid);

    QCOMPARE(LlmConfig(baseUrl, apiKey, model).isValid(), valid);
}

void TstLlmConfig::toString_data() {
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("expected");

    QTest::newRow("key masked") << QStringLiteral("sk-secret-123")
                                << QStringLiteral("LlmConfig(baseUrl: https://a/v1, model: m1, "
                                                  "apiKey: ***)");
    // The mask is three characters wide whatever the key, so the text does not give away the key's
    // length either.
    QTest::newRow("one-character key masked")
        << QStringLiteral("k")
        << QStringLiteral("LlmConfig(baseUrl: https://a/v1, model: m1, "
                          "apiKey: ***)");
    // An empty key leaves the place after the colon blank, so a key that is not set can be told
    // from a masked one.
    QTest::newRow("empty key shows nothing")
        << QString() << QStringLiteral("LlmConfig(baseUrl: https://a/v1, model: m1, apiKey: )");
}

void TstLlmConfig::toString() {
    QFETCH(QString, apiKey);
    QFETCH(QString, expected);

    const QString text =
        LlmConfig(QStringLiteral("https://a/v1"), apiKey, QStringLiteral("m1")).toString();
    QCOMPARE(text, expected);
    // Any text contains the empty string, and a single letter may occur in the fixed words, as m
    // does in model. The leak check therefore needs a key of two or more characters.
    if (apiKey.size() > 1)
        QVERIFY(!text.contains(apiKey));
}

QTEST_GUILESS_MAIN(TstLlmConfig)
#include "tst_llm_config.moc"
