// Keystroke-to-painted-frame cost of the terminal view against a naive
// whole-text view, cold highlighting throughput and memory, in one run on the
// offscreen platform. Prints Google Benchmark's report and then a summary
// table with percentiles and ratios.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "naive_terminal_view.h"
#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "view/terminal_highlighter.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

using namespace Qt::Literals::StringLiterals;

// The model's own output path, as a command's answer takes it.
class TerminalProviderInternals {
public:
    // Text and prompt go in first and notify() comes last, so listeners are told once the answer
    // is complete. The method returns nothing about how much was added; measureEdit works that out
    // from the text length before and after.
    static void appendOutput(TerminalProvider& model, const QString& output) {
        model.appendResponseText(output, false);
        model.appendPrompt();
        model.bumpScrollToCursor();
        model.notify();
    }
    // Takes text out again between two samples.
    static void remove(TerminalProvider& model, qsizetype position, qsizetype length,
                       qsizetype cursor) {
        // The text is cut before the cursor is set, because `cursor` is an offset into the text as
        // it stands after the removal.
        model.m_buffer.replace(position, length, {});
        model.m_buffer.setCursor(cursor);
        model.notify();
    }
};

namespace {

enum class Impl { View, Naive };
enum class Position { End, Middle };
enum class Op { Insert, Backspace, Enter, Paste, Drag };

const char* name(Impl impl) {
    return impl == Impl::View ? "view" : "naive";
}
const char* name(Position position) {
    return position == Position::End ? "end" : "middle";
}
// The labels appear both in the registered benchmark names and in the summary rows. The return
// after the switch serves only a value outside the enum.
const char* name(Op op) {
    switch (op) {
    case Op::Insert:
        return "insert";
    case Op::Backspace:
        return "backspace";
    case Op::Enter:
        return "enter+output";
    case Op::Paste:
        return "paste";
    case Op::Drag:
        return "selection drag";
    }
    return "";
}

const QSize kWindow(1280, 720);

// Realistic host output: availability answers, passenger lists, errors, links.
QString hostText(int lineCount) {
    static const QStringList block = {
        u"> AVPEKSHA/12MAR"_s,
        u" 12MAR(TUE) PEKSHA VIA"_s,
        u"1- CA1501  DS# FA A9 YA B9 M0 H0 K0 L0 Q0 G0 S0  PEKSHA 0800 1015  333 0^  E"_s,
        u"2  MU5101  DS! J9 C9 D9 Y9 B5 M0 T0 E0 H0 K0 L0  PEKSHA 0900 1110  33L 0^  E"_s,
        u"3  HO1252  DS# C4 YA B9 M9 H9 K9 L9 Q9 G5 S0 V0  PEKSHA 1000 1215  320 0^  E"_s,
        u"4+ FM9102  DS# F0 A0 Y9 B9 M9 H5 K2 L0 Q0 G0 S0  PEKSHA 1130 1340  73E 0^  E"_s,
        u"**  经停 南京 NKG 转机时间 45 分钟  余票紧张请尽快出票"_s,
        u"> RT HK2ABC"_s,
        u" 1.张三 2.LI/SI MR HK2ABC"_s,
        u" 3.  CA1501 Y   TU12MAR  PEKSHA HK2   0800 1015          E T3T2"_s,
        u" 4.PEK/T PEK/T 010-12345678/ABC TRAVEL/ZHANG SAN ABCDEFG"_s,
        u"ERROR: Command failed: SEGMENT NOT FOUND"_s,
        u"Help: https://help.example.com/commands/av?lang=zh and [手册](https://docs.example.com/m)"_s,
        u"> "_s,
    };
    QString text;
    for (int i = 0; i < lineCount; ++i) {
        // The separator goes before each line but the first, so the text has no trailing newline
        // and a cursor at its end sits on the last host line, not on an empty one.
        if (i > 0) {
            text += u'\n';
        }
        text += block[i % block.size()];
    }
    return text;
}

// Stands for the line count of a screen that is one host line of 1 MiB.
constexpr int kLongLine = -1;

QString longLineText() {
    // The repeated piece is 17 characters, so 1048576 / 17 = 61680 copies give 1048560 characters
    // in one line. They are UTF-16 units, so the line takes about twice that in bytes.
    return u"> AV\n"_s + QString(u"CA1501 DS# FA Y9 "_s).repeated(1024 * 1024 / 17);
}

std::string linesName(int lines) {
    return lines == kLongLine ? "1MB-line" : std::to_string(lines);
}

// Three lines in one insert, so a paste sample also splits the line at the cursor.
const QString kPaste = u"AVPEKSHA/12MAR/CA\nSD1Y1\nNM1ZHANG/SAN MR"_s;
// Sections 1 to 20 of 22 lines: twenty lines of output, without the command line that opens the
// block.
const QString kOutput = hostText(22).section(u'\n', 1, 20);

// Resident set size from the kernel's status file. Returns 0 where that file cannot be opened or
// has no such entry.
long residentKiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Files under /proc report a size of 0, so the whole text is read at once and not looped over
    // with atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The prefix is six characters long. From "VmRSS:   51200 kB" the steps leave "51200
            // kB", then "51200".
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

std::unique_ptr<TerminalProvider> makeModel() {
    TerminalProvider::Environment environment{u"http://127.0.0.1:9/api/v1"_s,
                                              std::make_shared<InMemoryPreferencesStore>(),
                                              std::make_shared<InMemoryCredentialStore>()};
    auto model = std::make_unique<TerminalProvider>(std::move(environment));
    // Runs the event loop until the preferences are in, so that loading them cannot fall into a
    // later sample.
    QCoro::waitFor(model->preferencesLoaded());
    return model;
}

// Counts frames drawn by one widget.
class FrameCounter : public QObject {
public:
    int painted = 0;

protected:
    // The filter sees the event before the widget does, so the count goes up as painting begins.
    // Returning false lets the widget go on and paint. processEvents() returns only after the
    // paint is done, so a caller polling the count still times the whole frame.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++painted;
        }
        return false;
    }
};

// One model with one view in a 1280 x 720 window.
struct Scenario {
    Impl impl;
    int lines;
    // Declared before `window`, so it is destroyed after it: the widget holds a raw pointer to
    // this model.
    std::unique_ptr<TerminalProvider> model;
    // Owns the widget. `view` and `naive` point to the same object, and just one of them is set.
    std::unique_ptr<QWidget> window;
    TerminalView* view = nullptr;
    NaiveTerminalView* naive = nullptr;
    FrameCounter frames;
    static inline int missedFrames = 0; // measured edits that drew no frame

    Scenario(Impl impl, int lines) : impl(impl), lines(lines), model(makeModel()) {
        {
            // The inner block drops this reference to the text before the first frame, leaving the
            // model's content as the one that later edits work on.
            const QString text = lines == kLongLine ? longLineText() : hostText(lines);
            model->insertAtCursor(text);
        }
        if (impl == Impl::View) {
            view = new TerminalView(model.get());
            window.reset(view);
            // A scroll area paints on its viewport, so the filter goes there; on the view itself
            // it would miss the text's frames.
            view->viewport()->installEventFilter(&frames);
        } else {
            naive = new NaiveTerminalView(model.get());
            window.reset(naive);
            naive->installEventFilter(&frames);
        }
        window->resize(kWindow);
        window->show();
        waitForFrame();
    }

    // The widget that receives paint and mouse events: the viewport for the scroll area, the
    // widget itself for the naive view.
    QWidget* canvas() const { return view ? view->viewport() : static_cast<QWidget*>(naive); }

    // Runs the event loop until the next frame has been drawn.
    // Returns false when no frame came within a second.
    // `before` is the frame count before the change: the view may draw the
    // change's frame within the change itself.
    bool waitForFrame(int before = -1) {
        // Without an argument the wait is for a frame drawn from now on. With a count taken before
        // the change, a frame drawn inside the change ends the wait at once.
        if (before < 0)
            before = frames.painted;
        QElapsedTimer timeout;
        timeout.start();
        while (frames.painted == before && timeout.elapsed() < 1000) {
            // This call does not block when the queue is empty, so the loop polls and adds no
            // sleep to the measured time.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return frames.painted != before;
    }

    qreal caretY() const {
        return view ? view->caretPoint(model->cursorOffset()).y() : naive->caret().y();
    }

    void scrollTo(qreal y) {
        if (view) {
            view->verticalScrollBar()->setValue(int(y));
            // Sideways too, as the cursor-following scroll does on a long line.
            const qreal x = view->caretPoint(model->cursorOffset()).x();
            // Puts the caret in the middle of the 1280 pixel width. A caret at x = 8000 gives
            // 7360; one at x = 300 gives -340, which the scroll bar clamps to its minimum.
            view->horizontalScrollBar()->setValue(int(x) - kWindow.width() / 2);
        } else {
            naive->setScroll(y);
        }
    }

    // The comfort scroll's end position for the cursor.
    void scrollCursorTo(double fraction) {
        // With a fraction of 0.5 the caret lands 360 pixels below the top: a caret at y = 2000
        // scrolls to 1640, and one at y = 100 gives -260, which becomes 0.
        const qreal target = caretY() - kWindow.height() * fraction;
        scrollTo(std::max<qreal>(0, target));
    }

    // Starting position for one benchmark. The cursor is set before scrolling because the scroll
    // target is read from the caret.
    void place(Position position) {
        const QString& text = model->terminalContent();
        qsizetype cursor = text.size();
        if (position == Position::Middle) {
            // The search finds the first line break past the middle. Adding 1 would reach the
            // start of the next line, and adding 4 goes three characters further, so edits fall
            // inside a line. The long-line text has its only break near the start, so there the
            // plain middle is used.
            cursor =
                lines == kLongLine ? text.size() / 2 : text.indexOf(u'\n', text.size() / 2) + 4;
        }
        model->setCursorOffset(cursor);
        scrollCursorTo(0.5);
        waitForFrame();
    }

    QPoint pointFor(qsizetype offset) const {
        // For the naive view `offset` is ignored and the row of its own caret is used.
        const QPointF caret = view ? view->caretPoint(offset) : QPointF(0, naive->caret().y());
        // The view's caret points are in content coordinates, so the scroll position is taken off
        // to get a point in the viewport.
        const qreal scroll = view ? view->verticalScrollBar()->value() : 0;
        return QPointF(12 + caret.x() + 2, 12 + caret.y() - scroll + 9).toPoint();
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), canvas()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        // Delivered directly and not queued, so the handler has run by the time this returns and
        // its cost falls inside the sample.
        QApplication::sendEvent(canvas(), &event);
    }
};

std::unique_ptr<Scenario> current;

// Keeps one scenario alive and reuses it while implementation and size stay the same. Filling 100k
// lines is costly, and registerAll orders the benchmarks so that those sharing a scenario follow
// each other. Each benchmark must therefore leave text and selection as it found them.
Scenario& scenario(Impl impl, int lines) {
    if (!current || current->impl != impl || current->lines != lines) {
        // The old window and model go first, so two large texts are not held at the same time.
        current.reset();
        current = std::make_unique<Scenario>(impl, lines);
    }
    return *current;
}

struct Key {
    Op op;
    Position position;
    int lines;
    Impl impl;
    // Gives std::map its ordering. The braced keys elsewhere rely on the field order: op,
    // position, lines, impl.
    auto operator<=>(const Key&) const = default;
};
// Filled by measureEdit and read by printSummary after the run. References into the map stay valid
// when further keys are added.
std::map<Key, std::vector<double>> samples; // microseconds

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank, with no interpolation. For 300 values and p = 0.99 the rank is 297, so index
    // 296; for 5 values it is ceil(4.95) = 5, the largest one.
    const auto index = size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// Times one kind of edit from the change to its painted frame. Each sample makes the edit, waits
// for the frame, stops the clock and then undoes the edit, so the text keeps its size however many
// rounds run.
void measureEdit(benchmark::State& state, Impl impl, int lines, Position position, Op op) {
    Scenario& s = scenario(impl, lines);
    s.place(position);
    auto& recorded = samples[{op, position, lines, impl}];
    bool dragUp = false;
    if (op == Op::Drag) {
        // The button goes down once, before the samples; each of them is then a single move within
        // the same drag.
        s.mouse(QEvent::MouseButtonPress, s.pointFor(s.model->cursorOffset()), Qt::LeftButton,
                Qt::LeftButton);
    }
    // The first samples after placing the cursor would lay out the rows in
    // sight; a few untimed rounds leave the caches as typing finds them.
    constexpr int kWarmUp = 5;
    int round = 0;
    auto sample = [&]() -> double {
        TerminalProvider& model = *s.model;
        const qsizetype cursor = model.cursorOffset();
        const qsizetype length = model.terminalContent().size();
        if (op == Op::Backspace) {
            const int framesBefore = s.frames.painted;
            // Gives the timed backspace a character of its own to delete, so the text ends the
            // round as it began and needs no restoring.
            model.insertAtCursor(u"Q"_s);
            s.waitForFrame(framesBefore);
            // A new turn of the event loop, as the next key gets: that
            // insert's frame was drawn within it.
            QCoreApplication::processEvents();
        }
        const int framesBefore = s.frames.painted;
        QElapsedTimer timer;
        timer.start();
        switch (op) {
        case Op::Insert:
            model.insertAtCursor(u"Q"_s);
            break;
        case Op::Backspace:
            model.backspace();
            break;
        case Op::Paste:
            model.insertAtCursor(kPaste);
            break;
        case Op::Enter:
            TerminalProviderInternals::appendOutput(model, kOutput);
            // Scrolling to the new caret belongs to the timed work, since the user sees the answer
            // only after it.
            s.scrollCursorTo(0.5);
            break;
        case Op::Drag: {
            // The drag end moves between one and three lines above the press.
            const QPoint press = s.pointFor(cursor);
            // Alternates between three lines and one, starting with three, so each move changes
            // the selection and gives the view something to draw. Repeating the same point could
            // leave nothing to paint.
            const int up = int((dragUp ? 1 : 3) * TerminalStyles::lineHeight);
            const QPoint to = press - QPoint(0, up);
            dragUp = !dragUp;
            if (s.view) {
                s.mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            } else {
                // The naive view gets its selection set directly, alternating between 200 and 10
                // characters for the same reason.
                s.naive->setSelection(cursor, cursor + (dragUp ? 200 : 10));
            }
            break;
        }
        }
        if (!s.waitForFrame(framesBefore)) {
            ++Scenario::missedFrames;
        }
        const double micros = double(timer.nsecsElapsed()) / 1000.0;

        // Put the text back for the next sample, outside the measurement.
        const int restoreFrames = s.frames.painted;
        if (op == Op::Insert) {
            model.backspace();
            s.waitForFrame(restoreFrames);
        } else if (op == Op::Paste || op == Op::Enter) {
            // The length difference is used because the prompt adds text beyond kOutput.
            const qsizetype added = model.terminalContent().size() - length;
            // A paste went in at the old cursor, while command output was appended at the old end
            // of the text, wherever the cursor was.
            const qsizetype at = op == Op::Paste ? cursor : length;
            TerminalProviderInternals::remove(model, at, added, cursor);
            if (op == Op::Enter) {
                // The timed part scrolled to the caret after the output, so the view is brought
                // back to the restored one.
                s.scrollCursorTo(0.5);
            }
            s.waitForFrame(restoreFrames);
        }
        // The next sample's edit comes in a new turn of the event loop, as a key does.
        QCoreApplication::processEvents();
        return micros;
    };
    for (; round < kWarmUp; ++round) {
        sample();
    }
    for (auto _ : state) {
        const double micros = sample();
        // Manual time is given in seconds. It replaces the loop's own timing, which would include
        // the refill and the undo.
        state.SetIterationTime(micros / 1e6);
        recorded.push_back(micros);
    }
    if (op == Op::Drag) {
        s.mouse(QEvent::MouseButtonRelease, s.pointFor(s.model->cursorOffset()), Qt::LeftButton,
                Qt::NoButton);
        if (s.view) {
            // The scenario may be reused by the next benchmark, which must not start with a
            // selection.
            s.view->clearSelection();
        } else {
            s.naive->setSelection(0, 0);
        }
        s.waitForFrame();
    }
    // Shown as extra columns in the benchmark report. The summary computes its percentiles again
    // from the same samples.
    state.counters["p50_us"] = percentile(recorded, 0.5);
    state.counters["p99_us"] = percentile(recorded, 0.99);
}

void coldHighlighting(benchmark::State& state) {
    const QString text = hostText(100000);
    for (auto _ : state) {
        qsizetype runs = 0;
        qsizetype start = 0;
        // The bound includes text.size(), so an empty last line counts too. For "a\nb" the lines
        // are 0 to 1 and 2 to 3, then start becomes 4 and the loop ends.
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0) {
                end = text.size();
            }
            runs += qsizetype(
                terminal_highlighter::highlightLineSpans(QStringView(text).mid(start, end - start))
                    .size());
            start = end + 1;
        }
        // Makes the result count as used, so the compiler cannot drop the loop.
        benchmark::DoNotOptimize(runs);
    }
    // Two bytes for each UTF-16 unit. Google Benchmark turns the total into a bytes_per_second
    // counter, based on CPU time here, and RateReporter picks it up.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void coldIndexRebuild(benchmark::State& state) {
    const QString text = hostText(100000);
    TerminalLineIndex index(TerminalStyles::baseFont());
    for (auto _ : state) {
        index.rebuild(text);
        benchmark::DoNotOptimize(index.maxLineWidth());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

struct Memory {
    double growthMiB = 0;
    double textMiB = 0;
};

// Process memory from an empty screen to a shown 100k-line screen.
Memory measureMemory() {
    Memory memory;
    auto model = makeModel();
    auto view = std::make_unique<TerminalView>(model.get());
    view->resize(kWindow);
    view->show();
    QCoreApplication::processEvents();
    // Read after the empty window has been shown, so the cost of the window itself is in the
    // baseline and not in the growth.
    const long before = residentKiB();
    {
        const QString text = hostText(100000);
        model->insertAtCursor(text);
        memory.textMiB = double(text.size()) * 2 / (1024.0 * 1024.0);
    }
    QCoreApplication::processEvents();
    // Stops in the middle and at the end, with events processed after each, make the view draw
    // different parts of the text, so what it keeps for drawn rows is part of the growth.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    memory.growthMiB = double(residentKiB() - before) / 1024.0;
    return memory;
}

// Implementation and size are the outer loops, so the ten benchmarks of one text share the
// scenario that scenario() keeps.
void registerAll() {
    const int sizes[] = {1000, 10000, 100000};
    const Op ops[] = {Op::Insert, Op::Backspace, Op::Enter, Op::Paste, Op::Drag};
    for (Impl impl : {Impl::View, Impl::Naive}) {
        for (int lines : sizes) {
            if (impl == Impl::Naive && lines > 10000) {
                continue; // about three seconds a sample; extrapolated instead
            }
            // Fewer rounds for the slow view. With 5 or 30 samples its p99 is simply the slowest
            // one.
            const int iterations = impl == Impl::View ? 300 : (lines <= 1000 ? 30 : 5);
            for (Position position : {Position::End, Position::Middle}) {
                for (Op op : ops) {
                    const std::string label = std::string(name(impl)) + "/" + name(op) + "/" +
                                              std::to_string(lines) + "/" + name(position);
                    benchmark::RegisterBenchmark(label.c_str(), measureEdit, impl, lines, position,
                                                 op)
                        ->UseManualTime()
                        ->Iterations(iterations)
                        ->Unit(benchmark::kMicrosecond);
                }
            }
        }
    }
    // The long line is run for the view alone and without output or drag; printSummary skips the
    // combinations that have no samples.
    for (Position position : {Position::End, Position::Middle}) {
        for (Op op : {Op::Insert, Op::Backspace, Op::Paste}) {
            const std::string label =
                std::string("view/") + name(op) + "/" + linesName(kLongLine) + "/" + name(position);
            benchmark::RegisterBenchmark(label.c_str(), measureEdit, Impl::View, kLongLine,
                                         position, op)
                ->UseManualTime()
                ->Iterations(100)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("cold/highlight/100000", coldHighlighting)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cold/index rebuild/100000", coldIndexRebuild)
        ->Unit(benchmark::kMillisecond);
}

const char* mark(bool ok) {
    return ok ? "met" : "MISSED";
}

void printSummary(const Memory& memory, double highlightRate, double rebuildRate) {
    std::printf("\n## Terminal view: keystroke to painted frame (microseconds, 1280 x 720, "
                "offscreen)\n\n");
    std::printf("| operation | cursor | lines | view p50 | view p99 | naive p50 | naive p99 | "
                "naive / view (p50) |\n|---|---|---|---:|---:|---:|---:|---:|\n");
    bool allUnder = true;
    bool longLineUnder = true;
    bool outputUnder = true;
    bool growthOk = true;
    bool ratioOk = true;
    double worstGrowth = 0;
    // Higher than a real ratio could be, so the first one found replaces it.
    double smallestRatio = 1e18;
    for (Op op : {Op::Insert, Op::Backspace, Op::Enter, Op::Paste, Op::Drag}) {
        for (Position position : {Position::End, Position::Middle}) {
            for (int lines : {1000, 10000, 100000, kLongLine}) {
                // Indexing adds an empty entry for a combination that did not run, for example
                // under a benchmark filter. The row is then left out.
                const auto& view = samples[{op, position, lines, Impl::View}];
                if (view.empty()) {
                    continue;
                }
                const double p50 = percentile(view, 0.5);
                const double p99 = percentile(view, 0.99);
                double naive50 = 0;
                double naive99 = 0;
                std::string note;
                const auto& naive = samples[{op, position, lines, Impl::Naive}];
                if (!naive.empty()) {
                    naive50 = percentile(naive, 0.5);
                    naive99 = percentile(naive, 0.99);
                } else if (lines == 100000) {
                    // The naive cost grows with the text; 10x the 10k figure.
                    const auto& tenK = samples[{op, position, 10000, Impl::Naive}];
                    // If the 10k figures are absent too, this stays 0 and the row shows dashes.
                    // With 30000 µs at 10k lines the estimate is 300000 µs; against a view p50 of
                    // 200 µs that is 1500x.
                    naive50 = 10 * percentile(tenK, 0.5);
                    naive99 = 10 * percentile(tenK, 0.99);
                    note = " (extrapolated)";
                }
                if (naive50 > 0) {
                    std::printf("| %s | %s | %s | %.0f | %.0f | %.0f%s | %.0f%s | %.0fx |\n",
                                name(op), name(position), linesName(lines).c_str(), p50, p99,
                                naive50, note.c_str(), naive99, note.c_str(), naive50 / p50);
                } else {
                    std::printf("| %s | %s | %s | %.0f | %.0f | - | - | - |\n", name(op),
                                name(position), linesName(lines).c_str(), p50, p99);
                }
                // Samples are in microseconds, so 1000 is the 1 ms goal and the 4000 further down
                // is the 4 ms one.
                if (lines == kLongLine && (op == Op::Insert || op == Op::Backspace) && p99 > 1000) {
                    longLineUnder = false;
                }
                if (lines == 100000) {
                    if ((op == Op::Insert || op == Op::Backspace) && p99 > 1000) {
                        allUnder = false;
                    }
                    if (op == Op::Enter && p99 > 4000) {
                        outputUnder = false;
                    }
                    const double small =
                        percentile(samples[{op, position, 1000, Impl::View}], 0.99);
                    const double growth = small > 0 ? p99 / small : 0;
                    worstGrowth = std::max(worstGrowth, growth);
                    growthOk = growthOk && growth <= 1.5;
                    if (naive50 > 0) {
                        smallestRatio = std::min(smallestRatio, naive50 / p50);
                        ratioOk = ratioOk && naive50 / p50 >= 1000;
                    }
                }
            }
        }
    }
    if (Scenario::missedFrames > 0) {
        std::printf("\nWARNING: %d measured edits drew no frame; those samples are not valid.\n",
                    Scenario::missedFrames);
    }
    const double memoryRatio = memory.textMiB > 0 ? memory.growthMiB / memory.textMiB : 0;
    std::printf("\n| measure | value | goal | |\n|---|---:|---|---|\n");
    std::printf(
        "| typed character at 100k lines, p99 | see insert/backspace rows | <= 1 ms | %s |\n",
        mark(allUnder));
    std::printf("| typed character on a 1 MB line, p99 | see 1MB-line insert/backspace rows | "
                "<= 1 ms | %s |\n",
                mark(longLineUnder));
    std::printf("| command output at 100k lines, p99 | see enter+output rows | <= 4 ms | %s |\n",
                mark(outputUnder));
    std::printf("| worst p50 growth 100k / 1k lines | %.2fx | <= 1.5x | %s |\n", worstGrowth,
                mark(growthOk));
    std::printf("| smallest naive / view ratio at 100k lines | %.0fx | >= 1000x | %s |\n",
                smallestRatio, mark(ratioOk));
    std::printf("| memory growth, empty -> 100k lines | %.1f MiB for %.1f MiB of UTF-16 text = "
                "%.2fx | <= 2.5x | %s |\n",
                memory.growthMiB, memory.textMiB, memoryRatio, mark(memoryRatio <= 2.5));
    std::printf("| cold highlighting | %.0f MB/s | >= 100 MB/s | %s |\n", highlightRate,
                mark(highlightRate >= 100));
    std::printf("| cold line index rebuild (split, widths) | %.0f MB/s | | |\n", rebuildRate);
}

// Keeps the rates Google Benchmark computes for the two cold benchmarks.
class RateReporter : public benchmark::ConsoleReporter {
public:
    double highlight = 0;
    double rebuild = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The keystroke benchmarks set no byte count, so they have no such counter and are
            // passed over.
            const auto found = run.counters.find("bytes_per_second");
            if (found == run.counters.end()) {
                continue;
            }
            // By now the counter holds the finished rate, and dividing by 1e6 gives decimal
            // megabytes. If several runs match, the last one stays.
            const double rate = double(found->second) / 1e6;
            // Matches on part of the label, so renaming the cold benchmarks in registerAll means
            // changing these strings too.
            if (run.benchmark_name().find("cold/highlight") != std::string::npos) {
                highlight = rate;
            } else if (run.benchmark_name().find("cold/index") != std::string::npos) {
                rebuild = rate;
            }
        }
        // The base class still prints the usual report.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin on construction. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Runs before the benchmarks because memory they had freed could be reused by the allocator
    // and hide part of the growth.
    const Memory memory = measureMemory();
    registerAll();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The window has to be destroyed while the QApplication exists. As a global, `current` would
    // otherwise outlive `app`, which ends with main.
    current.reset();
    printSummary(memory, reporter.highlight, reporter.rebuild);
    benchmark::Shutdown();
    return 0;
}
