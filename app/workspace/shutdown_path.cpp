#include "workspace/shutdown_path.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <utility>

#include "async/while_alive.h"
#include "providers/terminal_provider.h"

namespace {

bool hasSessionToEnd(const TerminalProvider* model) {
    return model && (model->isConnecting() || model->sessionId());
}

// Resumes once the model has told of a change, or of a session opened, or is
// gone. A connect ends with one of the first two as soon as its answer is in:
// a failure notifies, a success tells of its session before the banner is
// fetched.
QCoro::Task<void> nextReport(QPointer<TerminalProvider> model) {
    if (!model)
        co_return;
    QPromise<void> reported;
    reported.start();
    QObject watch; // the connections go with this frame
    const auto finish = [&reported] {
        if (!reported.future().isFinished())
            reported.finish();
    };
    QObject::connect(model, &TerminalProvider::changed, &watch, finish);
    QObject::connect(model, &TerminalProvider::sessionOpened, &watch, finish);
    QObject::connect(model, &QObject::destroyed, &watch, finish);
    co_await reported.future();
}

} // namespace

ShutdownPath::ShutdownPath(Sessions sessions, QObject* parent)
    : QObject(parent), m_sessions(std::move(sessions)) {}

ShutdownPath::~ShutdownPath() = default;

void ShutdownPath::addFlush(std::function<void()> flush) {
    m_flushes.push_back(std::move(flush));
}

void ShutdownPath::run(std::chrono::milliseconds limit, std::function<void()> done) {
    if (m_finished) {
        if (done)
            done();
        return;
    }
    m_done.push_back(std::move(done));
    if (m_running)
        return;
    m_running = true;
    for (const auto& flush : m_flushes)
        flush();

    QList<TerminalProvider*> toEnd;
    const QList<TerminalProvider*> models = m_sessions ? m_sessions() : QList<TerminalProvider*>{};
    for (TerminalProvider* model : models) {
        if (!model)
            continue;
        // Nothing runs on while the program ends, whether or not it has a session.
        model->retire();
        if (hasSessionToEnd(model))
            toEnd.append(model);
    }
    if (toEnd.isEmpty()) {
        finish();
        return;
    }
    m_open = int(toEnd.size());
    QTimer::singleShot(limit, this, &ShutdownPath::finish);
    for (TerminalProvider* model : std::as_const(toEnd))
        endAndCount(model);
}

QCoro::Task<void> ShutdownPath::endSession(QPointer<TerminalProvider> model) {
    if (!model)
        co_return;
    model->retire();
    // The session a running connect opens is ended too, not left at the gateway.
    while (model && model->isConnecting())
        co_await nextReport(model);
    // A disconnect already on its way (the area was closed just before) is
    // waited for, not sent a second time.
    while (model && model->isDisconnecting())
        co_await nextReport(model);
    if (model && model->sessionId())
        co_await model->disconnect(); // swallows a gateway that cannot be reached
}

QCoro::Task<void> ShutdownPath::endAndCount(QPointer<TerminalProvider> model) {
    QCoro::Task<void> ending = endSession(model);
    if (co_await whileAlive(this, std::move(ending)))
        sessionEnded();
}

void ShutdownPath::sessionEnded() {
    if (--m_open == 0)
        finish();
}

void ShutdownPath::finish() {
    if (m_finished)
        return;
    m_finished = true;
    // A callback may end the program; nothing of this object is touched after.
    const std::vector<std::function<void()>> done = std::exchange(m_done, {});
    for (const auto& step : done) {
        if (step)
            step();
    }
}
