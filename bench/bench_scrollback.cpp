// What the scrollback limit bounds, in one run on the offscreen platform
// (1280 x 720 window): the largest answer made of line feeds alone, from the
// model's arrival to the first painted frame, with the process's memory; and
// a screen of 1,000,000 short lines (the limit at its top): its memory and
// typing at its end against a screen of 1,000 lines. Prints Google
// Benchmark's report and then a summary of goals against measured figures.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "view/terminal_line_index.h"
#include "view/terminal_view.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QSize kWindow(1280, 720);
// One answer at the reply limit, every code unit a line feed.
constexpr qsizetype kFloodLines = qsizetype(16) << 20;
constexpr int kTopLimit = 1'000'000;

double residentMiB() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return double(line.mid(6).trimmed().split(' ').first().toLong()) / 1024.0;
    }
    return 0;
}

std::unique_ptr<TerminalProvider> makeModel() {
    TerminalProvider::Environment environment{u"http://127.0.0.1:9/api/v1"_s,
                                              std::make_shared<InMemoryPreferencesStore>(),
                                              std::make_shared<InMemoryCredentialStore>()};
    auto model = std::make_unique<TerminalProvider>(std::move(environment));
    QCoro::waitFor(model->preferencesLoaded());
    return model;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

struct Figures {
    double floodFirstMs = 0;   // the first flood, in a fresh process
    double floodMs = 0;        // median of the later ones
    double floodGrowthMiB = 0; // resident size after the first flood, over before
    qsizetype floodKeptLines = 0;
    double millionTextMiB = 0; // UTF-16 size of the text
    double millionGrowthMiB = 0;
    double typing1kP99 = 0; // microseconds
    double typing1MP99 = 0;
};
Figures figures;

// The model takes the answer (as a command's output lands: at the cursor at
// the end, one notification) and the view paints its first frame.
double flood(bool measureMemory) {
    auto model = makeModel();
    auto view = std::make_unique<TerminalView>(model.get());
    view->resize(kWindow);
    view->show();
    model->insertAtCursor(u"> FLOOD"_s);
    view->viewport()->repaint();
    const double before = residentMiB();
    QString answer(kFloodLines, u'\n');
    answer += u"> "_s;
    QElapsedTimer timer;
    timer.start();
    model->insertAtCursor(answer);
    view->viewport()->repaint();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    answer = QString();
    if (measureMemory) {
        figures.floodGrowthMiB = residentMiB() - before;
        figures.floodKeptLines = model->buffer().lineCount();
    }
    return ms;
}

void floodAnswer(benchmark::State& state) {
    std::vector<double> samples;
    for (auto _ : state) {
        const bool first = figures.floodFirstMs == 0;
        const double ms = flood(first);
        if (first)
            figures.floodFirstMs = ms;
        else
            samples.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    figures.floodMs = percentile(samples, 0.5);
}

QString shortLines(int count) {
    QString text;
    text.reserve(qsizetype(count) * 12);
    for (int i = 0; i < count; ++i)
        text += u"L%1 OK\n"_s.arg(i, 7, 10, QChar(u'0'));
    return text + u"> "_s;
}

// Keystroke at the end of a screen of `lines` short lines: the edit, the
// notification and the painted frame.
double typingP99(int lines) {
    auto model = makeModel();
    model->setScrollbackLimit(kTopLimit, TerminalBuffer::defaultByteLimit);
    auto view = std::make_unique<TerminalView>(model.get());
    view->resize(kWindow);
    view->show();
    model->insertAtCursor(shortLines(lines));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->viewport()->repaint();
    std::vector<double> samples;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (i % 2 == 0)
            model->insertAtCursor(u"A"_s);
        else
            model->backspace();
        view->viewport()->repaint();
        if (i >= 20) // warm
            samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    return percentile(samples, 0.99);
}

void typing(benchmark::State& state) {
    for (auto _ : state) {
        figures.typing1kP99 = typingP99(1000);
        figures.typing1MP99 = typingP99(kTopLimit - 1);
        state.SetIterationTime((figures.typing1kP99 + figures.typing1MP99) / 1e6);
    }
}

void millionLines(benchmark::State& state) {
    for (auto _ : state) {
        auto model = makeModel();
        model->setScrollbackLimit(kTopLimit, TerminalBuffer::defaultByteLimit);
        auto view = std::make_unique<TerminalView>(model.get());
        view->resize(kWindow);
        view->show();
        view->viewport()->repaint();
        const double before = residentMiB();
        QElapsedTimer timer;
        timer.start();
        {
            const QString text = shortLines(kTopLimit - 1);
            figures.millionTextMiB = double(text.size()) * 2 / (1024.0 * 1024.0);
            model->insertAtCursor(text);
        }
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        view->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        figures.millionGrowthMiB = residentMiB() - before;
    }
}

const char* mark(bool ok) {
    return ok ? "met" : "MISSED";
}

void printSummary() {
    const double lines = kTopLimit;
    const double allowed = 2 * figures.millionTextMiB + 16 * lines / (1024.0 * 1024.0) + 50;
    const double ratio = figures.typing1MP99 / std::max(1e-9, figures.typing1kP99);
    std::printf("\n## Scrollback (1280 x 720, offscreen)\n\n");
    std::printf("| measure | measured | goal | |\n|---|---:|---|---|\n");
    std::printf("| 16 MiB answer of line feeds, arrival to first frame (first / median of "
                "later) | %.0f / %.0f ms | <= 250 ms | %s |\n",
                figures.floodFirstMs, figures.floodMs, mark(figures.floodFirstMs <= 250));
    std::printf("| its resident growth, default limit (%lld lines kept) | %.1f MiB | <= 96 MiB "
                "| %s |\n",
                static_cast<long long>(figures.floodKeptLines), figures.floodGrowthMiB,
                mark(figures.floodGrowthMiB <= 96));
    std::printf("| 1,000,000 short lines: resident growth (text %.1f MiB UTF-16) | %.1f MiB | <= "
                "%.1f MiB | %s |\n",
                figures.millionTextMiB, figures.millionGrowthMiB, allowed,
                mark(figures.millionGrowthMiB <= allowed));
    std::printf("| typing at the end, p99: 1k lines / 1M lines | %.0f / %.0f us (%.2fx) | <= "
                "1.2x | %s |\n",
                figures.typing1kP99, figures.typing1MP99, ratio, mark(ratio <= 1.2));
    std::printf("| line index entry | %zu bytes | <= 16 bytes per short line | %s |\n",
                TerminalLineIndex::lineEntryBytes(),
                mark(TerminalLineIndex::lineEntryBytes() <= 16));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The flood first, in a fresh process, so its memory is its own.
    benchmark::RegisterBenchmark("scrollback/flood 16Mi line feeds", floodAnswer)
        ->UseManualTime()
        ->Iterations(4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scrollback/1M short lines", millionLines)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scrollback/typing 1k vs 1M lines", typing)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
