#include "workspace/shutdown_path.h"

#include <QCoroTimer>
#include <QTimer>
#include <utility>

#include "providers/terminal_provider.h"

namespace {

// A connect's answer lands some time before its notification (the banner
// request follows it), so the wait looks on a short tick rather than for the
// notification.
constexpr std::chrono::milliseconds kRecheck{50};

bool hasSessionToEnd(const TerminalProvider* model) {
    return model && (model->isConnecting() || model->sessionId());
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
        endSession(model);
}

QCoro::Task<void> ShutdownPath::endSession(QPointer<TerminalProvider> model) {
    QPointer<ShutdownPath> self(this);
    // The session a running connect opens is ended too, not left at the gateway.
    while (model && model->isConnecting())
        co_await QCoro::sleepFor(kRecheck);
    if (model && model->sessionId())
        co_await model->disconnect(); // swallows a gateway that cannot be reached
    if (self)
        self->sessionEnded();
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
