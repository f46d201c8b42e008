// The highlighter on any line: the runs cover the line exactly, in order, a
// link's address lies inside the line, and a line's marks follow its edits.
// The first byte picks how the rest becomes text: UTF-8 (lenient) or raw
// UTF-16 code units.
#include <algorithm>

#include "fuzz_support.h"
#include "view/terminal_highlighter.h"

namespace {

void checkSpans(QStringView line, const RunSpans& spans, const char* rule) {
    qint32 at = 0;
    for (const RunSpan& span : spans) {
        fuzzing::require(span.start == at && span.length >= 0, rule, line.toString());
        at += span.length;
        if (span.urlLength > 0)
            fuzzing::require(span.urlStart >= 0 && span.urlStart + span.urlLength <= line.size(),
                             "a link address lies inside its line", line.toString());
    }
    fuzzing::require(at == line.size(), "runs cover the whole line", line.toString());
}

QString joined(const QList<StyledRun>& runs) {
    QString text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    fuzzing::Input input(data, size);
    const bool rawUtf16 = input.byte() & 1;
    const QByteArray bytes = input.remaining();
    const QString text = rawUtf16 ? fuzzing::Input::utf16(bytes) : QString::fromUtf8(bytes);

    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        using namespace terminal_highlighter;
        checkSpans(line, highlightLineSpans(line), "line rule");
        checkSpans(line, highlightBareUrlSpans(line), "bare link rule");
        checkSpans(line, highlightMarkdownLinkSpans(line), "markdown link rule");
        checkSpans(line, highlightFlightSpans(line), "flight rule");
        fuzzing::require(joined(toRuns(line, highlightLineSpans(line))) == line,
                         "runs join to the line", line.toString());
        // A long line's kept marks, updated from an edit of the line by a
        // piece of itself, are what a fresh look at the edited line finds.
        const qsizetype position = line.size() / 2;
        const qsizetype removed = std::min(line.size() - position, line.size() / 3);
        QString edited = line.toString();
        edited.replace(position, removed, line.left(4).toString());
        fuzzing::require(updatedLineMarks(lineMarks(line), edited, position,
                                          std::min<qsizetype>(4, line.size())) == lineMarks(edited),
                         "marks follow an edit", line.toString());
    }
    fuzzing::require(joined(terminal_highlighter::buildTextSpan(text)) == text,
                     "the text's runs join to the text");
    return 0;
}
