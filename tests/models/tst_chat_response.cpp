/*
 * Feeds JSON replies to ChatResponse::fromJson and compares the result field by field, checks the
 * text form of parsed records, and makes sure malformed replies end in a ProtocolError. Qt Test
 * fills a table from the slot ending in _data, then runs the slot of the same name once per row,
 * where QFETCH reads the cells by column name. Optional fields pass through a QVariant, so absence
 * can be compared like a value. The error record has its own test, because a reply naming that
 * type comes out as unknown.
 */
#include "models/chat_response.h"
#include "models/protocol_error.h"

#include <QTest>

namespace {

// An unset optional becomes an invalid QVariant, which is not equal to one holding an empty
// string, so the comparison tells an absent field from an empty one.
QVariant optional(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QVariant optional(const std::optional<QStringList>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

class TstChatResponse : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data();
    void fromJson();
    void invalidReplies_data();
    void invalidReplies();
    void errorRecord();
    void toString_data();
    void toString();
};

// The cells of a row must follow the order and types of addColumn. The optional fields use
// QVariant columns because a plain QString cell could not state absence.
void TstChatResponse::fromJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("commands");
    QTest::addColumn<QVariant>("explanation");
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<QVariant>("missing");

    const QVariant none;
    // A list that is present but empty. A commands reply whose list is absent or null parses to
    // this, not to none, and so does the missing list of a question.
    const QVariant noItems = QVariant(QStringList());
    QTest::newRow("commands kept in order with blanks")
        << QStringLiteral(R"({"type":"commands","commands":["AV PEK"," DA ","查询"],)"
                          R"("explanation":"先查"})")
        << "commands" << QVariant(QStringList{"AV PEK", " DA ", "查询"})
        << QVariant(QStringLiteral("先查")) << none << none;
    // List elements that are not strings are taken over as compact JSON text: 2.5 gives "2.5",
    // null the word null, and the inner object keeps its quotes. An odd element therefore does not
    // make the reply invalid, while a wrong type for the whole list does.
    QTest::newRow("commands elements in text form")
        << QStringLiteral(R"({"type":"commands","commands":[1,true,null,2.5,{"a":"b"},["x"]]})")
        << "commands"
        << QVariant(QStringList{"1", "true", "null", "2.5", R"({"a":"b"})", R"(["x"])"}) << none
        << none << none;
    QTest::newRow("commands absent") << QStringLiteral(R"({"type":"commands"})") << "commands"
                                     << noItems << none << none << none;
    QTest::newRow("commands null, explanation null")
        << QStringLiteral(R"({"type":"commands","commands":null,"explanation":null})") << "commands"
        << noItems << none << none << none;
    // Here message and missing have types that a question would refuse. The row parses all the
    // same, so a commands reply neither checks nor copies them.
    QTest::newRow("commands ignore a foreign message kind")
        << QStringLiteral(R"({"type":"commands","commands":[],"message":7,"missing":"x"})")
        << "commands" << noItems << none << none << none;
    QTest::newRow("question")
        << QStringLiteral(R"({"type":"question","message":"哪天?","collected":{"from":"PEK"},)"
                          R"("missing":["date",2]})")
        << "question" << none << none << QVariant(QStringLiteral("哪天?"))
        << QVariant(QStringList{"date", "2"});
    QTest::newRow("question with nothing else")
        << QStringLiteral(R"({"type":"question","collected":null,"missing":null})") << "question"
        << none << none << none << noItems;
    QTest::newRow("explain") << QStringLiteral(R"({"type":"explain","message":"M","data":{}})")
                             << "explain" << none << none << QVariant(QStringLiteral("M")) << none;
    QTest::newRow("explain without message") << QStringLiteral(R"({"type":"explain","data":null})")
                                             << "explain" << none << none << none << none;
    // The name plan does not reach the type field, which turns into unknown, while the message is
    // taken over.
    QTest::newRow("unknown type keeps its message")
        << QStringLiteral(R"({"type":"plan","message":"later"})") << "unknown" << none << none
        << QVariant(QStringLiteral("later")) << none;
    QTest::newRow("unknown type without message")
        << QStringLiteral(R"({"type":"plan"})") << "unknown" << none << none
        << QVariant(QStringLiteral("Unknown response type")) << none;
    QTest::newRow("type error from a reply is unknown")
        << QStringLiteral(R"({"type":"error","message":null})") << "unknown" << none << none
        << QVariant(QStringLiteral("Unknown response type")) << none;
    QTest::newRow("type is case-sensitive")
        << QStringLiteral(R"({"type":"Commands","commands":["DA"]})") << "unknown" << none << none
        << QVariant(QStringLiteral("Unknown response type")) << none;
}

void TstChatResponse::fromJson() {
    QFETCH(QString, json);
    QFETCH(QString, type);
    QFETCH(QVariant, commands);
    QFETCH(QVariant, explanation);
    QFETCH(QVariant, message);
    QFETCH(QVariant, missing);

    const ChatResponse response =
        ChatResponse::fromJson(nlohmann::ordered_json::parse(json.toStdString()));
    QCOMPARE(response.type, type);
    QCOMPARE(optional(response.commands), commands);
    QCOMPARE(optional(response.explanation), explanation);
    QCOMPARE(optional(response.message), message);
    QCOMPARE(optional(response.missing), missing);
    // The predicates are compared with the expected type, so all three have to be false for the
    // unknown rows.
    QCOMPARE(response.isCommands(), type == QLatin1String("commands"));
    QCOMPARE(response.isQuestion(), type == QLatin1String("question"));
    QCOMPARE(response.isExplain(), type == QLatin1String("explain"));
}

// These rows are all well-formed JSON, so the exception has to come from fromJson and not from the
// parser.
void TstChatResponse::invalidReplies_data() {
    QTest::addColumn<QString>("json");

    QTest::newRow("type missing") << QStringLiteral(R"({"message":"x"})");
    QTest::newRow("type null") << QStringLiteral(R"({"type":null})");
    QTest::newRow("type a number") << QStringLiteral(R"({"type":1})");
    QTest::newRow("commands a string") << QStringLiteral(R"({"type":"commands","commands":"DA"})");
    QTest::newRow("explanation a number")
        << QStringLiteral(R"({"type":"commands","commands":[],"explanation":1})");
    // The fields collected and, further down, data are not compared in fromJson(), yet their type
    // is checked: an array or a string in place of the object is refused, whereas null passes.
    QTest::newRow("collected an array") << QStringLiteral(R"({"type":"question","collected":[]})");
    QTest::newRow("missing an object") << QStringLiteral(R"({"type":"question","missing":{}})");
    QTest::newRow("question message a bool")
        << QStringLiteral(R"({"type":"question","message":false})");
    QTest::newRow("data a string") << QStringLiteral(R"({"type":"explain","data":"x"})");
    // Falling back to unknown does not skip the check of message: the default text covers an
    // absent or null value, not a number.
    QTest::newRow("unknown type with a number message")
        << QStringLiteral(R"({"type":"plan","message":5})");
    QTest::newRow("not an object") << QStringLiteral(R"(["commands"])");
}

void TstChatResponse::invalidReplies() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(
        ProtocolError, ChatResponse::fromJson(nlohmann::ordered_json::parse(json.toStdString())));
}

// Of the fields compared here, error() fills just type and message. None of the three predicates
// holds for the result, so code that branches on them needs a path for it.
void TstChatResponse::errorRecord() {
    const ChatResponse response = ChatResponse::error(QStringLiteral("HTTP 500: oops"));
    QCOMPARE(response.type, QStringLiteral("error"));
    QCOMPARE(optional(response.message), QVariant(QStringLiteral("HTTP 500: oops")));
    QVERIFY(!response.commands && !response.explanation && !response.missing);
    QVERIFY(!response.isCommands() && !response.isQuestion() && !response.isExplain());
}

void TstChatResponse::toString_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    QTest::newRow("commands")
        << QStringLiteral(R"({"type":"commands","commands":["A","B"],"explanation":"E"})")
        << QStringLiteral("ChatResponse(type: commands, commands: [A, B], explanation: E)");
    // The absent list prints as [] because parsing already made it empty, while the absent
    // explanation stays unset and prints as null.
    QTest::newRow("commands without explanation")
        << QStringLiteral(R"({"type":"commands"})")
        << QStringLiteral("ChatResponse(type: commands, commands: [], explanation: null)");
    QTest::newRow("question")
        << QStringLiteral(R"({"type":"question","message":"Q","missing":["d","c"]})")
        << QStringLiteral("ChatResponse(type: question, message: Q, missing: [d, c])");
    QTest::newRow("explain") << QStringLiteral(R"({"type":"explain","message":"M"})")
                             << QStringLiteral("ChatResponse(type: explain, message: M)");
    QTest::newRow("unknown") << QStringLiteral(R"({"type":"x"})")
                             << QStringLiteral(
                                    "ChatResponse(type: unknown, message: Unknown response type)");
}

void TstChatResponse::toString() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(ChatResponse::fromJson(nlohmann::ordered_json::parse(json.toStdString())).toString(),
             expected);
}

// No widget or font is used, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TstChatResponse)
#include "tst_chat_response.moc"
