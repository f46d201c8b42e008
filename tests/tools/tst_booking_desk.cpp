// Whole booking flows against the built gateway simulator, through the real client:
// sell, names, contact, time limit, end, retrieve, cancel, ignore, price and the
// queues, with two sessions sharing the stored records and the seats.
#include "services/orvex_api_client.h"
#include "support/simulator_process.h"

#include <QCoroTask>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Simulator = testsupport::SimulatorProcess;
using testsupport::simulatorPath;

namespace {

// One entry of a flow and what its answer must show. An expectation is a regular
// expression over the answer (line ends as "\n", "^"/"$" at each line) whose named
// groups are kept for later steps; "=" starts the whole answer exactly, "!" a
// pattern that must not match. "{NAME}" takes a kept value, "{N-2}" or "{YF*5/2+100}"
// reckons with it from left to right.
struct Step {
    // Index into the two-element sessions array of flows(), so 0 and 1 are the valid values. Both
    // sessions talk to the same simulator and share its stored records and seats.
    int session = 0;
    // Goes through substitute() just before it is sent, so it can use values kept by earlier
    // steps, as "RT {LOC}" does once an end has answered with a locator.
    QString command;
    // Checked in order, each one substituted right before its own use. An entry that starts with
    // neither "=" nor "!" must be found somewhere in the answer, not cover all of it.
    QStringList expect;
};
using Flow = QList<Step>;

Step in0(const QString& command, const QStringList& expect) {
    return {0, command, expect};
}

Step in1(const QString& command, const QStringList& expect) {
    return {1, command, expect};
}

const QString kDemoUser = QStringLiteral("demo");
const QString kDemoPassword = QStringLiteral("demo123");

// The first flight line with a class of two to nine seats: its line, class and seats.
const QString kTwoOrMore = QStringLiteral(R"(^ (?<LINE>\d)[- ].*\b(?<CLS>[A-Z])(?<N>[2-9])\b)");
const QString kSeatsLeft = QStringLiteral(R"(^ {LINE}[- ].*\b{CLS}{N-2}\b)");

// A complete record of two passengers on a flight of PEK-SHA, ended.
Flow bookAndEnd() {
    // Runs wholly in session 0 and leaves LINE, CLS, N and LOC behind for the steps appended to
    // it. The names push the segment to element 3, and the office line PEK001 stays last, moving
    // from 4 to 6 as the contact and the time limit go in before it. Flows that build on this one
    // count on that numbering, such as "XE 4" for the contact.
    return {
        in0(QStringLiteral("AV PEKSHA/20DEC"), {kTwoOrMore}),
        in0(QStringLiteral("SD{LINE}{CLS}2"),
            {QStringLiteral(R"(^ 1\.  \S{6} {CLS}   [A-Z]{2}20DEC  PEKSHA DK2   \d{4} \d{4})")}),
        in0(QStringLiteral("NM1ZHANG/SAN 1LI/SI"),
            {QStringLiteral("^PNR NEW$"), QStringLiteral(R"(^ 1\.ZHANG/SAN 2\.LI/SI$)"),
             QStringLiteral(R"(^ 3\.  \S{6} {CLS} .* PEKSHA DK2 )"),
             QStringLiteral(R"(^ 4\.PEK001$)")}),
        in0(QStringLiteral("CT 13800000000"), {QStringLiteral(R"(^ 4\.CT 13800000000$)")}),
        in0(QStringLiteral("TKTL/1200/18DEC/PEK001"),
            {QStringLiteral(R"(^ 5\.TKTL/1200/18DEC/PEK001$)"), QStringLiteral(R"(^ 6\.PEK001$)")}),
        in0(QStringLiteral("@"), {QStringLiteral("^(?<LOC>[A-Z0-9]{6}) -EOT SUCCESSFUL$")}),
    };
}

// A record that lacks nothing an end needs, one step per element.
Flow completeRecord() {
    // The positions matter: 0 display, 1 sale, 2 name, 3 contact, 4 time limit. The table of
    // missing elements in flows_data() removes steps by these indexes, so a step added or moved
    // here must be followed there.
    return {
        in0(QStringLiteral("AV PEKSHA/20DEC"), {kTwoOrMore}),
        in0(QStringLiteral("SD{LINE}{CLS}1"), {QStringLiteral("DK1")}),
        in0(QStringLiteral("NM1ZHANG/SAN"), {QStringLiteral("ZHANG/SAN")}),
        in0(QStringLiteral("CT 13800000000"), {QStringLiteral("CT 13800000000")}),
        in0(QStringLiteral("TKTL/1200/18DEC/PEK001"), {QStringLiteral("TKTL/1200")}),
    };
}

// Replaces "{NAME}" and "{NAME+1}"-style placeholders with the kept values.
QString substitute(const QString& text, const QHash<QString, QString>& values) {
    // A name has to begin with a capital letter, so the counts of a regular expression such as
    // "\S{6}" or "\d{4}" pass through untouched. The second group takes the whole chain of
    // operations at once, "*5/2+100" for example, and is empty for a plain "{LOC}".
    static const QRegularExpression placeholder(
        QStringLiteral(R"(\{([A-Z][A-Z0-9]*)((?:[-+*/]\d+)*)\})"));
    // Splits that chain into single operations: "*5/2+100" gives "*5", "/2" and "+100".
    static const QRegularExpression operation(QStringLiteral(R"(([-+*/])(\d+))"));
    QString out;
    // End of the part of the text already copied. Each round first copies the plain text between
    // the last placeholder and this one, and the return adds what follows the last.
    qsizetype done = 0;
    // Walks the original text and builds the result apart from it, so a kept value that is put in
    // is not itself searched for placeholders.
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        const auto value = values.find(match.captured(1));
        if (value == values.end()) {
            out += match.captured(0); // left as it is: the expectation then names it
            continue;
        }
        // Without operations the value goes in as text, which keeps letters and leading zeros.
        // Locators and class letters depend on this, as a trip through a number would lose them.
        if (match.captured(2).isEmpty()) {
            out += *value;
            continue;
        }
        // Text that is no number counts as 0 here, so operations belong on groups that capture
        // digits alone, like N or YF.
        long long number = value->toLongLong();
        for (auto op = operation.globalMatch(match.captured(2)); op.hasNext();) {
            const auto step = op.next();
            const long long operand = step.captured(2).toLongLong();
            // Strictly left to right with no precedence, in whole numbers: for YF = 1240,
            // "{YF*5/2+100}" goes 6200, 3100, 3200. Multiplying before dividing keeps the half
            // that "/2*5" would cut off from an odd value.
            switch (step.captured(1).at(0).unicode()) {
            case '+':
                number += operand;
                break;
            case '-':
                number -= operand;
                break;
            case '*':
                number *= operand;
                break;
            // Division, the one operator left, since the pattern lets no other character through.
            // It drops any remainder.
            default:
                number /= operand;
                break;
            }
        }
        out += QString::number(number);
    }
    return out + text.mid(done);
}

} // namespace

// Lets a Flow travel in a test data column and come back through QFETCH. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Flow)

class TstBookingDesk : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the data function by its "_data" suffix and calls flows() once for each row it
    // adds, so the two names must change together.
    void flows_data();
    void flows();
    void recordsFileIsLoaded();
    void storedRecordsAreLimited();
    void badRecordsFilesAreRefused_data();
    void badRecordsFilesAreRefused();

private:
    static QString openSession(OrvexApiClient& client);
    static QString run(OrvexApiClient& client, const QString& session, const QString& command);
    QString writeFile(const QString& name, const QByteArray& content);

    // Holds the records files the tests write and is removed with its content when the test object
    // goes.
    QTemporaryDir m_dir;
};

// Waits for the coroutine to finish, so the tests read as plain sequential code. An empty string
// stands both for a refused connection and for a success without a session id; flows() checks for
// it before its first step.
QString TstBookingDesk::openSession(OrvexApiClient& client) {
    const ConnectResponse response = QCoro::waitFor(client.connect(
        ConnectRequest{QStringLiteral("10.0.0.5"), 350, kDemoUser, kDemoPassword, true}));
    return response.success && response.sessionId ? *response.sessionId : QString();
}

// Sends one entry and waits for its answer, line ends left as "\r\n". A failed call, or one
// without text, turns into "(failed)", which then shows up as the answer in the message of the
// failed check.
QString TstBookingDesk::run(OrvexApiClient& client, const QString& session,
                            const QString& command) {
    const CommandResponse response =
        QCoro::waitFor(client.sendCommand(CommandRequest{session, command}));
    return response.success && response.text ? *response.text : QStringLiteral("(failed)");
}

// Returns the full path for the simulator's command line, or an empty string if the file can't be
// opened. The file is closed, and so flushed, when the function returns, before a simulator is
// started on it. Writing a name again replaces the old content, so the rows of the bad files can
// share "bad.json".
QString TstBookingDesk::writeFile(const QString& name, const QByteArray& content) {
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

void TstBookingDesk::flows_data() {
    // The column name has to match the variable in QFETCH of flows().
    QTest::addColumn<Flow>("flow");

    // Ending clears the work area of session 0, so its bare RT finds nothing, while session 1
    // retrieves the same record by its locator. The status has turned from DK to HK, and the
    // display of session 1 shows the class two seats lower.
    QTest::newRow("book, end, retrieve in a second session")
        << bookAndEnd() +
               Flow{
                   in0(QStringLiteral("RT"), {QStringLiteral("=NO ACTIVE PNR\r\n")}),
                   in1(QStringLiteral("RT {LOC}"),
                       {QStringLiteral("^PNR {LOC}$"),
                        QStringLiteral(R"(^ 1\.ZHANG/SAN 2\.LI/SI$)"),
                        QStringLiteral(R"(^ 3\.  \S{6} {CLS}   [A-Z]{2}20DEC  PEKSHA HK2 )"),
                        QStringLiteral(R"(^ 4\.CT 13800000000$)"),
                        QStringLiteral(R"(^ 5\.TKTL/1200/18DEC/PEK001$)"),
                        QStringLiteral(R"(^ 6\.PEK001$)")}),
                   in1(QStringLiteral("AV PEKSHA/20DEC"), {kSeatsLeft}),
                   in0(QStringLiteral("RT{LOC}"), {QStringLiteral("^PNR {LOC}$")}),
               };

    // N stops at 8 so that N+1 is still one digit. With N = 4, a sale of 5 is refused and leaves
    // no record behind; with "/LL" it is taken as HL5 and uses up no seats, since the sale of 4
    // that follows still gets DK4. After that even one more seat is refused. ZL and Z find a class
    // that shows 0, for which the same two answers are expected.
    QTest::newRow("sell with too few seats") << Flow{
        in0(QStringLiteral("SD1Y1"), {QStringLiteral("=NO DISPLAY\r\n")}),
        in0(QStringLiteral("AV PEKSHA/20DEC"),
            {QStringLiteral(R"(^ (?<LINE>\d)[- ].*\b(?<CLS>[A-Z])(?<N>[1-8])\b)"),
             QStringLiteral(R"(^ (?<ZL>\d)[- ].*\b(?<Z>[A-Z])0\b)")}),
        in0(QStringLiteral("SD{LINE}{CLS}{N+1}"), {QStringLiteral("=UNABLE TO SELL\r\n")}),
        in0(QStringLiteral("RT"), {QStringLiteral("=NO ACTIVE PNR\r\n")}),
        in0(QStringLiteral("SD{LINE}{CLS}{N+1}/LL"),
            {QStringLiteral(R"(^ 1\.  \S{6} {CLS} .* HL{N+1} )")}),
        in0(QStringLiteral("SD{ZL}{Z}1"), {QStringLiteral("=UNABLE TO SELL\r\n")}),
        in0(QStringLiteral("SD{ZL}{Z}1/LL"), {QStringLiteral(R"(^ 2\.  \S{6} {Z} .* HL1 )")}),
        // The seats this record sold and has not ended count against it too.
        in0(QStringLiteral("SD{LINE}{CLS}{N}"), {QStringLiteral(R"(^ 3\. .* DK{N} )")}),
        in0(QStringLiteral("SD{LINE}{CLS}1"), {QStringLiteral("=UNABLE TO SELL\r\n")}),
        in0(QStringLiteral("SD1W1"), {QStringLiteral("=CHECK CLASS\r\n")}),
        in0(QStringLiteral("SD99Y1"), {QStringLiteral("=CHECK LINE NUMBER\r\n")}),
        in0(QStringLiteral("SD1Y"), {QStringLiteral("=CHECK FORMAT\r\n")}),
        // The one flight that always refuses.
        in0(QStringLiteral("AV PEKCTU/10JAN"), {QStringLiteral(R"(^ 2   ZH9999  PEKCTU )")}),
        in0(QStringLiteral("SD2Y1"), {QStringLiteral(R"(^ 4\.  ZH9999 Y .* PEKCTU UC1 )")}),
    };

    // Everything else an end asks for is there, so the two seats against one name are the sole
    // reason for the refusal. The element named is the segment, number 2 behind the single name.
    QTest::newRow("names and seats must agree") << Flow{
        in0(QStringLiteral("AV PEKSHA/20DEC"), {kTwoOrMore}),
        in0(QStringLiteral("SD{LINE}{CLS}2"), {QStringLiteral("DK2")}),
        in0(QStringLiteral("NM1ZHANG/SAN"), {QStringLiteral("ZHANG/SAN")}),
        in0(QStringLiteral("CT 13800000000"), {QStringLiteral("CT")}),
        in0(QStringLiteral("TKTL/1200/18DEC/PEK001"), {QStringLiteral("TKTL")}),
        in0(QStringLiteral("@"), {QStringLiteral("=SEATS AND NAMES DIFFER - ELEMENT 2\r\n")}),
    };

    // All that is missing comes in one answer, in this order, rather than one item for each
    // attempt.
    QTest::newRow("end of an empty record") << Flow{
        in0(QStringLiteral("@"),
            {QStringLiteral("=NEED NAME\r\nNEED SEGMENT\r\nNEED CONTACT\r\nNEED TKTL\r\n")})};
    const struct {
        const char* name;
        int dropped; // steps of completeRecord() left out
        // How many steps in a row to leave out. The segment needs two, because the display is of
        // no use without the sale that follows it.
        int count;
        // Begins with "=", so the answer must hold this one complaint and nothing else.
        const char* answer;
    } missing[] = {
        {"end without a segment", 0, 2, "=NEED SEGMENT\r\n"},
        {"end without a name", 2, 1, "=NEED NAME\r\n"},
        {"end without a contact", 3, 1, "=NEED CONTACT\r\n"},
        {"end without a time limit", 4, 1, "=NEED TKTL\r\n"},
    };
    // Each row starts from a fresh copy of the complete flow, so what one removes doesn't affect
    // the next.
    for (const auto& row : missing) {
        Flow flow = completeRecord();
        flow.remove(row.dropped, row.count);
        flow.append(in0(QStringLiteral("@"), {QString::fromLatin1(row.answer)}));
        // Whatever the end refused is still in work.
        flow.append(in0(QStringLiteral("RT"), {QStringLiteral("^PNR NEW$")}));
        QTest::newRow(row.name) << flow;
    }

    // Two classes of one line are sold so that one can be given back while the other stays. With C
    // at 6 and D at 4, the end leaves 4 and 2; ending the record without C brings C back to 6 with
    // D still at 2; cancelling the whole record brings D back to 4. Session 1 reads the display
    // each time and so sees what is stored, not the unfinished change of session 0. The names are
    // 1 and 2, so the segments are 3 and 4, and D moves up to 3.
    QTest::newRow("XE of a segment gives its seats back") << Flow{
        in0(QStringLiteral("AV PEKSHA/20DEC"),
            {QStringLiteral(R"(^ (?<LINE>\d)[- ].*\b(?<C>[A-Z])(?<NC>[2-9])\b.*)"
                            R"(\b(?<D>[A-Z])(?<ND>[2-9])\b)")}),
        in0(QStringLiteral("SD{LINE}{C}2"), {QStringLiteral("DK2")}),
        in0(QStringLiteral("SD{LINE}{D}2"), {QStringLiteral("DK2")}),
        in0(QStringLiteral("NM1ZHANG/SAN 1LI/SI"), {QStringLiteral("LI/SI")}),
        in0(QStringLiteral("CT 13800000000"), {QStringLiteral("CT")}),
        in0(QStringLiteral("TKTL/1200/18DEC/PEK001"), {QStringLiteral("TKTL")}),
        in0(QStringLiteral("@"), {QStringLiteral("^(?<LOC>[A-Z0-9]{6}) -EOT SUCCESSFUL$")}),
        in1(QStringLiteral("AV PEKSHA/20DEC"), {QStringLiteral(R"(^ {LINE}[- ].*\b{C}{NC-2}\b)"),
                                                QStringLiteral(R"(^ {LINE}[- ].*\b{D}{ND-2}\b)")}),
        in0(QStringLiteral("RT {LOC}"), {QStringLiteral(R"(^ 3\.  \S{6} {C} )")}),
        in0(QStringLiteral("XE 3"),
            {QStringLiteral("^PNR {LOC} CHANGED$"), QStringLiteral(R"(^ 3\.  \S{6} {D} )"),
             QStringLiteral(R"(!^ \d\.  \S{6} {C} )")}),
        // Not given back before the change is ended.
        in1(QStringLiteral("AV PEKSHA/20DEC"), {QStringLiteral(R"(^ {LINE}[- ].*\b{C}{NC-2}\b)")}),
        in0(QStringLiteral("@"), {QStringLiteral("={LOC} -EOT SUCCESSFUL\r\n")}),
        in1(QStringLiteral("AV PEKSHA/20DEC"), {QStringLiteral(R"(^ {LINE}[- ].*\b{C}{NC}\b)"),
                                                QStringLiteral(R"(^ {LINE}[- ].*\b{D}{ND-2}\b)")}),
        in1(QStringLiteral("RT {LOC}"), {QStringLiteral("^PNR {LOC}$")}),
        in1(QStringLiteral("XEPNR"), {QStringLiteral("={LOC} -PNR CANCELLED\r\n")}),
        in1(QStringLiteral("AV PEKSHA/20DEC"), {QStringLiteral(R"(^ {LINE}[- ].*\b{D}{ND}\b)")}),
        in0(QStringLiteral("RT {LOC}"), {QStringLiteral("=NO PNR\r\n")}),
        in0(QStringLiteral("XEPNR"), {QStringLiteral("=NO PNR\r\n")}),
    };

    // A change in work blocks both another retrieval and the start of a queue until it is ended or
    // ignored. Ignoring drops the session's copy and leaves the stored record as it was: session 1
    // still finds the contact at 4 and no third name.
    QTest::newRow("I after changes")
        << bookAndEnd() +
               Flow{
                   in0(QStringLiteral("RT {LOC}"), {QStringLiteral("^PNR {LOC}$")}),
                   in0(QStringLiteral("XE 4"),
                       {QStringLiteral("^PNR {LOC} CHANGED$"), QStringLiteral("!CT 138")}),
                   in0(QStringLiteral("NM1WANG/WU"),
                       {QStringLiteral(R"(^ 1\.ZHANG/SAN 2\.LI/SI 3\.WANG/WU$)")}),
                   in0(QStringLiteral("RT MXR7QP"), {QStringLiteral("=FINISH OR IGNORE\r\n")}),
                   in0(QStringLiteral("QS1"), {QStringLiteral("=FINISH OR IGNORE\r\n")}),
                   in0(QStringLiteral("I"), {QStringLiteral("=IGNORED - WORK AREA CLEARED\r\n")}),
                   // Nothing in work: the plain answers again.
                   in0(QStringLiteral("XE 2"), {QStringLiteral("=OK - ELEMENT 2 CANCELLED\r\n")}),
                   in0(QStringLiteral("XE"), {QStringLiteral("=OK - CANCELLED\r\n")}),
                   in1(QStringLiteral("RT {LOC}"),
                       {QStringLiteral("^PNR {LOC}$"), QStringLiteral(R"(^ 4\.CT 13800000000$)"),
                        QStringLiteral("!WANG")}),
                   // A new record goes whole, and the display with it.
                   in0(QStringLiteral("AV PEKSHA/20DEC"), {kTwoOrMore}),
                   in0(QStringLiteral("SD{LINE}{CLS}1"), {QStringLiteral("DK1")}),
                   in0(QStringLiteral("IG"), {QStringLiteral("=IGNORED - WORK AREA CLEARED\r\n")}),
                   in0(QStringLiteral("RT"), {QStringLiteral("=NO ACTIVE PNR\r\n")}),
                   in0(QStringLiteral("PN"), {QStringLiteral("=NO DISPLAY\r\n")}),
               };

    // The fare is read from the simulator's own answer, so the flow holds for any even Y fare. For
    // YF = 1240 an adult pays 1240 + 50 = 1290 and the child 620 without tax, in all 2 * 1290 +
    // 620 = 3200, which is YF*5/2+100. The sale needs three seats in Y; "A" is accepted beside the
    // digits here because nothing is reckoned with the count. Once the child is removed, the total
    // is 2 * 1290 = 2580, and FN/ADT at 5 with the office line at 6 shows that the old fare lines
    // are gone.
    QTest::newRow("PAT:A totals") << Flow{
        in0(QStringLiteral("QTE PEKSHA"),
            {QStringLiteral(R"(^ 03 \S\S  Y   Y\s+(?<YF>\d+)\.00 )")}),
        in0(QStringLiteral("AV PEKSHA/20DEC"),
            {QStringLiteral(R"(^ (?<LINE>\d)[- ].*\bY[3-9A]\b)")}),
        in0(QStringLiteral("PAT:A"), {QStringLiteral("=NEED NAME\r\n")}),
        in0(QStringLiteral("SD{LINE}Y3"), {QStringLiteral("DK3")}),
        in0(QStringLiteral("NM1ZHANG/SAN 1LI/SI 1WANG/XIAOMING CHD"),
            {QStringLiteral(R"(^ 1\.ZHANG/SAN 2\.LI/SI 3\.WANG/XIAOMING CHD$)")}),
        in0(QStringLiteral("PAT:A"),
            {QStringLiteral(R"(^ 01 \S{6} Y   PEKSHA Y\s+{YF}\.00$)"),
             QStringLiteral(R"(^ ADT\s+2\s+{YF}\.00\s+50\.00\s+{YF+50}\.00$)"),
             QStringLiteral(R"(^ CHD\s+1\s+{YF/2}\.00\s+0\.00\s+{YF/2}\.00$)"),
             QStringLiteral(R"(^ TOTAL CNY {YF*5/2+100}\.00$)")}),
        in0(QStringLiteral("RT"),
            {QStringLiteral(R"(^ 5\.FC/ADT PEK \S\S SHA {YF}\.00 CNY{YF}\.00END$)"),
             QStringLiteral(R"(^ 6\.FN/ADT FCNY{YF}\.00/TCNY50\.00CN/ACNY{YF+50}\.00$)"),
             QStringLiteral(R"(^ 7\.FC/CHD PEK \S\S SHA {YF/2}\.00 CNY{YF/2}\.00END$)"),
             QStringLiteral(R"(^ 8\.FN/CHD FCNY{YF/2}\.00/TCNY0\.00CN/ACNY{YF/2}\.00$)"),
             QStringLiteral(R"(^ 9\.PEK001$)")}),
        // Priced again: the fare lines are replaced, not added.
        in0(QStringLiteral("XE 3"), {QStringLiteral(R"(^ 1\.ZHANG/SAN 2\.LI/SI$)")}),
        in0(QStringLiteral("PAT:A"),
            {QStringLiteral(R"(^ TOTAL CNY {YF*2+100}\.00$)"), QStringLiteral("!CHD")}),
        in0(QStringLiteral("RT"),
            {QStringLiteral(R"(^ 5\.FN/ADT )"), QStringLiteral(R"(^ 6\.PEK001$)")}),
        in0(QStringLiteral("PAT"), {QStringLiteral("=CHECK FORMAT\r\n")}),
    };

    // Relies on the sample records: MXR7QP and K3VN8D in queue 1, T9HW2C in queue 8. QD leaves the
    // queue with the record still in it, so the next QS shows MXR7QP again. QN takes the shown
    // record out and brings up the next, hence the count of 1 and then the empty queue, which
    // session 1 sees as well. A change in work holds QN back until it is ended.
    QTest::newRow("the queue walk") << Flow{
        in0(QStringLiteral("QT"), {QStringLiteral(R"(^ Q1 \s+2  TKTL WITHIN 24 HOURS$)"),
                                   QStringLiteral(R"(^ Q8 \s+1  CHANGED BY AIRLINE$)")}),
        in0(QStringLiteral("QN"), {QStringLiteral("=NOT IN QUEUE\r\n")}),
        in0(QStringLiteral("QS1"),
            {QStringLiteral("^QUEUE 1  COUNT 2$"), QStringLiteral("^PNR MXR7QP$"),
             QStringLiteral(R"(^ 2\.  \S{6} [A-Z] .* PEKSHA HK1 )")}),
        in0(QStringLiteral("QD"), {QStringLiteral("=OUT OF QUEUE 1\r\n")}),
        in0(QStringLiteral("QN"), {QStringLiteral("=NOT IN QUEUE\r\n")}),
        in0(QStringLiteral("QS 1"), {QStringLiteral("^PNR MXR7QP$")}),
        in0(QStringLiteral("QN"),
            {QStringLiteral("^QUEUE 1  COUNT 1$"), QStringLiteral("^PNR K3VN8D$"),
             QStringLiteral(R"(^ 1\.LIU/YANG 2\.CHEN/JING CHD$)"),
             QStringLiteral(R"(^ 4\.  \S{6} [A-Z] .* CTUCAN RR2 )")}),
        in0(QStringLiteral("QN"), {QStringLiteral("=QUEUE 1 EMPTY\r\n")}),
        in1(QStringLiteral("QT"),
            {QStringLiteral(R"(^ Q1 \s+0  )"), QStringLiteral(R"(^ Q8 \s+1  )")}),
        in0(QStringLiteral("QS8"),
            {QStringLiteral("^PNR T9HW2C$"), QStringLiteral(R"(^ 2\.  \S{6} [A-Z] .* PEKCAN HX1 )"),
             QStringLiteral(R"(^ 3\.  \S{6} [A-Z] .* PEKCAN TK1 )")}),
        in0(QStringLiteral("XE 2"), {QStringLiteral("^PNR T9HW2C CHANGED$")}),
        in0(QStringLiteral("QN"), {QStringLiteral("=FINISH OR IGNORE\r\n")}),
        in0(QStringLiteral("@"), {QStringLiteral("=T9HW2C -EOT SUCCESSFUL\r\n")}),
        in0(QStringLiteral("QN"), {QStringLiteral("=QUEUE 8 EMPTY\r\n")}),
        in1(QStringLiteral("QT"), {QStringLiteral(R"(^ Q8 \s+0  )")}),
        in1(QStringLiteral("RT T9HW2C"), {QStringLiteral("!HX1"), QStringLiteral("TK1")}),
        in1(QStringLiteral("QS 100"), {QStringLiteral("=CHECK QUEUE NUMBER\r\n")}),
    };

    // Both sessions hold the same stored state before either changes it. The first end wins; the
    // second is refused because the record has changed since session 1 retrieved it, and its
    // remark is lost with the ignore. The first end uses "\", which is expected to answer just as
    // "@" does.
    QTest::newRow("two sessions change one record")
        << bookAndEnd() +
               Flow{
                   in0(QStringLiteral("RT {LOC}"), {QStringLiteral("^PNR {LOC}$")}),
                   in1(QStringLiteral("RT {LOC}"), {QStringLiteral("^PNR {LOC}$")}),
                   in0(QStringLiteral("RMK FIRST"), {QStringLiteral(R"(^ 6\.RMK FIRST$)")}),
                   in0(QStringLiteral("\\"), {QStringLiteral("={LOC} -EOT SUCCESSFUL\r\n")}),
                   in1(QStringLiteral("RMK SECOND"), {QStringLiteral("RMK SECOND")}),
                   in1(QStringLiteral("@"),
                       {QStringLiteral("=SIMULTANEOUS CHANGES - IGNORE AND RETRIEVE AGAIN\r\n")}),
                   in1(QStringLiteral("I"), {QStringLiteral("IGNORED")}),
                   in1(QStringLiteral("RT {LOC}"),
                       {QStringLiteral(R"(^ 6\.RMK FIRST$)"), QStringLiteral("!SECOND")}),
               };

    // Elements sort by kind, not by time of entry: the time limit goes in at 3, ahead of the
    // document, and a second one replaces the first. Before XE 1 the order is two names, TKTL,
    // SSR, RMK and the office line. Removing passenger 1 turns the document's P2 into P1. "XE 1/3"
    // picks single elements and takes both numbers from the list as it stood before; "XE 1-2" is a
    // range, refused when it runs backwards. The office line, by then number 3, can't be
    // cancelled.
    QTest::newRow("elements and documents") << Flow{
        in0(QStringLiteral("NM1ZHANG/SAN 1LI/SI"), {QStringLiteral("^PNR NEW$")}),
        in0(QStringLiteral("SSR FOID CA HK1 NI110101199001011234/P2"),
            {QStringLiteral(R"(^ 3\.SSR FOID CA HK1 NI110101199001011234/P2$)")}),
        in0(QStringLiteral("SSR FOID CA HK1 NI1/P3"),
            {QStringLiteral("=CHECK PASSENGER NUMBER\r\n")}),
        in0(QStringLiteral("NM ZHANG"), {QStringLiteral("=CHECK NAME\r\n")}),
        in0(QStringLiteral("TKTL/2500/18DEC/PEK001"), {QStringLiteral("=CHECK TIME\r\n")}),
        in0(QStringLiteral("TKTL/1200/31FEB/PEK001"), {QStringLiteral("=CHECK DATE\r\n")}),
        in0(QStringLiteral("TKTL/1200/18DEC/PEK001"),
            {QStringLiteral(R"(^ 3\.TKTL/1200/18DEC/PEK001$)")}),
        in0(QStringLiteral("TKTL/0900/17DEC/PEK001"),
            {QStringLiteral(R"(^ 3\.TKTL/0900/17DEC/PEK001$)"), QStringLiteral("!1200")}),
        in0(QStringLiteral("rmk 旅客要求靠窗"), {QStringLiteral(R"(^ 5\.RMK 旅客要求靠窗$)")}),
        // A passenger's document goes with the name; later ones move up.
        in0(QStringLiteral("XE 1"),
            {QStringLiteral(R"(^ 1\.LI/SI$)"),
             QStringLiteral(R"(^ 3\.SSR FOID CA HK1 NI110101199001011234/P1$)")}),
        in0(QStringLiteral("XE 1/3"),
            {QStringLiteral(R"(^ 1\.TKTL/0900/17DEC/PEK001$)"), QStringLiteral("!SSR")}),
        in0(QStringLiteral("XE 3"), {QStringLiteral("=CHECK ELEMENT NUMBER\r\n")}),
        in0(QStringLiteral("XE 9"), {QStringLiteral("=CHECK ELEMENT NUMBER\r\n")}),
        in0(QStringLiteral("XE 2-1"), {QStringLiteral("=CHECK ELEMENT NUMBER\r\n")}),
        in0(QStringLiteral("XE 1-2"), {QStringLiteral("=PNR NEW\r\n")}),
        in0(QStringLiteral("XE 1"), {QStringLiteral("=OK - ELEMENT 1 CANCELLED\r\n")}),
    };

    // One name and the office line leave room for 48 more elements.
    Flow full{in0(QStringLiteral("NM1ZHANG/SAN"), {QStringLiteral("^PNR NEW$")})};
    // The number of each note is also its element number, as the name holds 1 and the office line
    // moves on to 50 with the last one. The first arg() pads to two places, the way the record
    // prints it: " 2.RMK NOTE 2", then "10.RMK NOTE 10".
    for (int i = 2; i <= 49; ++i)
        full.append(in0(QStringLiteral("RMK NOTE %1").arg(i),
                        {QStringLiteral(R"(^%1\.RMK NOTE %2$)").arg(i, 2).arg(i)}));
    // Would be element 51. The office line counts towards the 50 just as the entered ones do.
    full.append(in0(QStringLiteral("RMK ONE TOO MANY"),
                    {QStringLiteral("=RECORD FULL - MAX 50 ELEMENTS\r\n")}));
    // The limit holds for names too, though they sort to the front of the record.
    full.append(
        in0(QStringLiteral("NM1LI/SI"), {QStringLiteral("=RECORD FULL - MAX 50 ELEMENTS\r\n")}));
    // One element less, and everything behind it moves up: NOTE 49 goes from 49 to 48 and the
    // office line from 50 to 49.
    full.append(in0(QStringLiteral("XE 2"),
                    {QStringLiteral(R"(^48\.RMK NOTE 49$)"), QStringLiteral(R"(^49\.PEK001$)")}));
    // The freed place can be used again. The contact sorts before the remarks, at 2, and pushes
    // the office line back to 50.
    full.append(in0(QStringLiteral("CT 1"),
                    {QStringLiteral(R"(^ 2\.CT 1$)"), QStringLiteral(R"(^50\.PEK001$)")}));
    QTest::newRow("50 elements at most") << full;
}

void TstBookingDesk::flows() {
    QFETCH(Flow, flow);
    // A new simulator for every row, so seats, stored records and queues start afresh and no row
    // depends on another. It is declared before the client and therefore outlives it.
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--port"), QStringLiteral("0")}),
             "the gateway simulator did not start");
    OrvexApiClient client(simulator.base());
    const QString sessions[2] = {openSession(client), openSession(client)};
    QVERIFY(!sessions[0].isEmpty() && !sessions[1].isEmpty());

    // Shared by both sessions, which is how a locator answered to session 0 reaches a command of
    // session 1. A name captured again takes the newer value.
    QHash<QString, QString> kept;
    for (qsizetype i = 0; i < flow.size(); ++i) {
        const Step& step = flow[i];
        const QString command = substitute(step.command, kept);
        const QString answer = run(client, sessions[step.session], command);
        // The patterns need bare "\n": with "\r" left in, "$" would not match directly behind the
        // last visible character of a line. The untouched answer is kept for the exact comparison.
        QString lines = answer;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString& raw : step.expect) {
            const QString expected = substitute(raw, kept);
            // The three texts go in with one arg() call, so a percent sign followed by a digit in
            // a command or an answer is not taken for a place marker.
            const QString where = QStringLiteral("step %1, session %2, %3\nexpected %4\ngot:\n%5")
                                      .arg(i + 1)
                                      .arg(step.session)
                                      .arg(command, expected, answer);
            // Compared with the raw answer, so these expectations spell out "\r\n". Nothing is
            // captured from them.
            if (expected.startsWith(u'=')) {
                QVERIFY2(answer == expected.mid(1), qPrintable(where));
                continue;
            }
            const bool negated = expected.startsWith(u'!');
            const QRegularExpression pattern(negated ? expected.mid(1) : expected,
                                             QRegularExpression::MultilineOption);
            // Has to come before the match: a broken pattern matches nothing, and a "!"
            // expectation would then pass without having tested anything.
            QVERIFY2(pattern.isValid(), qPrintable(where));
            const QRegularExpressionMatch match = pattern.match(lines);
            // One check for both kinds: a plain pattern must match, a negated one must not.
            QVERIFY2(match.hasMatch() != negated, qPrintable(where));
            // The list has an entry for each group, and those without a name, the whole match at
            // index 0 among them, are empty strings.
            for (const QString& name : pattern.namedCaptureGroups()) {
                if (!name.isEmpty())
                    kept.insert(name, match.captured(name));
            }
        }
    }
}

void TstBookingDesk::recordsFileIsLoaded() {
    const QString path = writeFile(QStringLiteral("records.json"), R"({"records": [
        {"locator": "ABC234",
         "entries": ["NM1ZHANG/SAN 1LI/SI", "CT 13800000000", "TKTL/1200/18DEC/PEK001",
                     "ssr foid CA HK1 NI110101199001011234/P1", "RMK 旅客要求靠窗"],
         "segments": [{"flight": "CA1501", "class": "Y", "date": "20DEC", "route": "PEKSHA",
                       "status": "HK", "seats": 2, "departs": "0800", "arrives": "1015"},
                      {"flight": "CA1502", "class": "Y", "date": "22DEC", "route": "SHAPEK",
                       "status": "HL", "seats": 2, "departs": "2130", "arrives": "0005+1"}],
         "queues": [5]},
        {"locator": "xyz789", "entries": ["NM1WANG/WU", "CT 1", "TKTL/0900/18DEC/PEK001"],
         "segments": [{"flight": "MU5101", "class": "M", "date": "19DEC", "route": "SHACAN",
                       "status": "TK", "seats": 1, "departs": "0700", "arrives": "0920"}]}
    ]})");
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--records"), path}),
             "the gateway simulator did not start");
    OrvexApiClient client(simulator.base());
    const QString session = openSession(client);

    const QString record = run(client, session, QStringLiteral("RT ABC234"));
    QVERIFY2(
        record.startsWith(QStringLiteral("PNR ABC234\r\n 1.ZHANG/SAN 2.LI/SI\r\n") +
                          QStringLiteral(" 3.  CA1501 Y   ")) &&
            record.contains(QStringLiteral("20DEC  PEKSHA HK2   0800 1015          E\r\n")) &&
            record.contains(QStringLiteral("22DEC  SHAPEK HL2   2130 0005+1        E\r\n")) &&
            record.contains(QStringLiteral(" 5.CT 13800000000\r\n")) &&
            record.contains(QStringLiteral(" 7.SSR FOID CA HK1 NI110101199001011234/P1\r\n")) &&
            record.contains(QStringLiteral(" 8.RMK 旅客要求靠窗\r\n 9.PEK001\r\n")),
        qPrintable(record));
    // The record shown before was not changed, so another can be retrieved straight away, without
    // an ignore in between.
    QVERIFY(
        run(client, session, QStringLiteral("RT XYZ789")).contains(QStringLiteral("SHACAN TK1")));
    // Comes from "queues": [5] of the first record. The second has no such key and is in no queue,
    // so the count is 1.
    const QString queue = run(client, session, QStringLiteral("QS5"));
    QVERIFY2(queue.startsWith(QStringLiteral("QUEUE 5  COUNT 1\r\nPNR ABC234\r\n")),
             qPrintable(queue));
    QVERIFY(
        run(client, session, QStringLiteral("QT")).contains(QStringLiteral(" Q5     1  GENERAL")));
    // The samples are there beside them.
    QVERIFY(
        run(client, session, QStringLiteral("RT MXR7QP")).startsWith(QStringLiteral("PNR MXR7QP")));
}

// Fills the store to its limit and then tries each way of ending at that point: a new record, a
// change to a stored one, and a new one after a cancellation.
void TstBookingDesk::storedRecordsAreLimited() {
    // The three samples and 997 from the file fill the store.
    QByteArray records = R"({"records": [)";
    // The number is padded with zeros to five digits, so 7 gives L00007 and each locator has the
    // six characters a record needs. The last one is L00996.
    for (int i = 0; i < 997; ++i) {
        records +=
            (i ? "," : "") + QStringLiteral(R"({"locator": "L%1", "entries": ["NM1A/B", "CT 1",
            "TKTL/1200/18DEC/PEK001"], "segments": [{"flight": "XX1", "class": "Y", "date": "20DEC",
            "route": "PEKSHA", "status": "HK", "seats": 1, "departs": "0800", "arrives": "1000"}]})")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .toUtf8();
    }
    records += "]}";
    Simulator simulator;
    QVERIFY2(
        simulator.start({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--records"),
                         writeFile(QStringLiteral("full.json"), records)}),
        "the gateway simulator did not start");
    OrvexApiClient client(simulator.base());
    const QString session = openSession(client);
    // The last record of the file being there shows that the file was read to its end.
    QVERIFY(
        run(client, session, QStringLiteral("RT L00996")).startsWith(QStringLiteral("PNR L00996")));
    QVERIFY(run(client, session, QStringLiteral("I")).contains(QStringLiteral("IGNORED")));

    // All but the segment, which has to wait until the display below has shown a class with seats.
    for (const QString& entry : {QStringLiteral("AV PEKSHA/20DEC"), QStringLiteral("NM1ZHANG/SAN"),
                                 QStringLiteral("CT 1"), QStringLiteral("TKTL/1200/18DEC/PEK001")})
        run(client, session, entry);
    const QString display = run(client, session, QStringLiteral("AV PEKSHA/20DEC"));
    // One seat is enough here, and "A" is taken beside the digits because the count is not used.
    static const QRegularExpression sellable(QStringLiteral(R"(^ (\d)[- ].*\b([A-Z])[1-9A]\b)"),
                                             QRegularExpression::MultilineOption);
    const auto match = sellable.match(display);
    QVERIFY(match.hasMatch());
    // The sale must succeed, otherwise the end would be refused for want of a segment and not for
    // the full store.
    QVERIFY(run(client, session,
                QStringLiteral("SD%1%2%3")
                    .arg(match.captured(1), match.captured(2), QStringLiteral("1")))
                .contains(QStringLiteral("DK1")));
    QCOMPARE(run(client, session, QStringLiteral("@")),
             QStringLiteral("NO MORE RECORDS - MAX 1000 STORED\r\n"));
    // A stored record still takes its changes, and one cancelled makes room.
    QVERIFY(run(client, session, QStringLiteral("I")).contains(QStringLiteral("IGNORED")));
    // Changing a stored record leaves the count at 1000, so the limit doesn't stop this end.
    run(client, session, QStringLiteral("RT L00001"));
    QVERIFY(run(client, session, QStringLiteral("RMK CHANGED"))
                .contains(QStringLiteral("RMK CHANGED")));
    QCOMPARE(run(client, session, QStringLiteral("@")),
             QStringLiteral("L00001 -EOT SUCCESSFUL\r\n"));
    // Brings the count down to 999, which leaves room for exactly one new record.
    run(client, session, QStringLiteral("RT L00002"));
    QCOMPARE(run(client, session, QStringLiteral("XEPNR")),
             QStringLiteral("L00002 -PNR CANCELLED\r\n"));
    // Line and class of the earlier match serve again, since that sale was refused at the end and
    // then ignored.
    for (const QString& entry :
         {QStringLiteral("AV PEKSHA/20DEC"),
          QStringLiteral("SD%1%2%3").arg(match.captured(1), match.captured(2), QStringLiteral("1")),
          QStringLiteral("NM1ZHANG/SAN"), QStringLiteral("CT 1"),
          QStringLiteral("TKTL/1200/18DEC/PEK001")})
        run(client, session, entry);
    // The locator is given out by the simulator, so just the rest of the answer can be compared.
    QVERIFY(run(client, session, QStringLiteral("@")).contains(QStringLiteral(" -EOT SUCCESSFUL")));
}

// Each row breaks one thing in an otherwise complete file, so that the message can have a single
// cause. Records are counted from 1 in the messages, and the locator is added for faults of the
// record as a whole, not for a bad entry or segment.
void TstBookingDesk::badRecordsFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    // A valid segment. Rows that need a faulty one change a copy, as replace() works in place.
    const QByteArray segment = R"({"flight": "CA1501", "class": "Y", "date": "20DEC",
        "route": "PEKSHA", "status": "HK", "seats": 1, "departs": "0800", "arrives": "1015"})";
    // Builds a file with a single record. The locator gets its quotes here, while entries and
    // segments are pasted into their arrays as they are and have to be valid JSON themselves.
    auto one = [&](const QByteArray& locator, const QByteArray& entries, const QByteArray& seg) {
        return R"({"records": [{"locator": ")" + locator + R"(", "entries": [)" + entries +
               R"(], "segments": [)" + seg + "]}]}";
    };
    // The least a record needs beside its segment: a name, a contact and a time limit.
    const QByteArray complete = R"("NM1A/B", "CT 1", "TKTL/1200/18DEC/PEK001")";

    QTest::newRow("not JSON") << QByteArray("{records") << QStringLiteral("not valid JSON");
    QTest::newRow("no records array")
        << QByteArray(R"({"record": []})") << QStringLiteral("\"records\" array");
    QTest::newRow("no contact") << one("ABC234", R"("NM1A/B", "TKTL/1200/18DEC/PEK001")", segment)
                                << QStringLiteral("record 1 (ABC234): NEED CONTACT");
    QTest::newRow("a sample's locator")
        << one("MXR7QP", complete, segment) << QStringLiteral("record 1 (MXR7QP): DUPLICATE PNR");
    QTest::newRow("locator too short")
        << one("AB2", complete, segment) << QStringLiteral("record 1 (AB2): CHECK PNR");
    QTest::newRow("a segment not yet ended")
        << one("ABC234", complete, QByteArray(segment).replace("\"HK\"", "\"DK\""))
        << QStringLiteral("record 1: status \"DK\" must be HK, HL, UC, HX, TK or RR");
    QTest::newRow("ten seats") << one("ABC234", complete,
                                      QByteArray(segment).replace("\"seats\": 1", "\"seats\": 10"))
                               << QStringLiteral(
                                      "record 1: \"seats\" must be a number from 1 to 9");
    QTest::newRow("a bad entry") << one("ABC234", R"("NM1A/B", "CT")", segment)
                                 << QStringLiteral("record 1: \"CT\": CHECK CONTACT");
    QTest::newRow("not an element entry") << one("ABC234", R"("XEPNR")", segment)
                                          << QStringLiteral("record 1: \"XEPNR\" is not a NM");
}

// Starts the program directly, not through the helper class, because here it is expected to end by
// itself and its exit code and both output streams are checked.
void TstBookingDesk::badRecordsFilesAreRefused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QProcess process;
    process.start(simulatorPath(),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--records"),
                   writeFile(QStringLiteral("bad.json"), content)});
    // A simulator that accepted the file would go on serving, and the test would fail here after
    // five seconds.
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString stderrText = QString::fromUtf8(process.readAllStandardError());
    // The expected text is just a part of the message, so the path or further detail may stand
    // around it.
    QVERIFY2(stderrText.startsWith(QStringLiteral("gateway-sim: ")) && stderrText.contains(error),
             qPrintable(stderrText));
}

// Provides an application object with an event loop, which the network client and the waiting for
// coroutines need, but without any GUI. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstBookingDesk)
#include "tst_booking_desk.moc"
