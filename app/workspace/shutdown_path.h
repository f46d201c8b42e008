#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <vector>

class TerminalProvider;

// The one way the app ends, whatever asked for it (the window's close, SIGTERM,
// SIGINT): pending writes flushed, every model retired, a running connect
// waited for, every open gateway session disconnected, all within one time
// limit. Closing one work area ends its session by the same step.
class ShutdownPath : public QObject {
    Q_OBJECT

public:
    // The session models to end, asked for when the path starts.
    using Sessions = std::function<QList<TerminalProvider*>()>;

    explicit ShutdownPath(Sessions sessions, QObject* parent = nullptr);
    ~ShutdownPath() override;

    // Runs first, at once, when the path starts (the settings writer's flush).
    void addFlush(std::function<void()> flush);

    // `done` runs once every session has ended or `limit` has passed since the
    // start, whichever comes first; at once when there is nothing to end. A call
    // while the path runs joins it: its `done` runs with the first one; a call
    // after it has finished runs `done` at once. Never after this object is gone.
    void run(std::chrono::milliseconds limit, std::function<void()> done);
    bool isRunning() const { return m_running && !m_finished; }

    // Ends one model's session: retires it at once, waits for a connect it is
    // running (its answer, not a poll), then disconnects the open session.
    // Completes at once for a model without either, or one that is gone.
    static QCoro::Task<void> endSession(QPointer<TerminalProvider> model);

private:
    QCoro::Task<void> endAndCount(QPointer<TerminalProvider> model);
    void sessionEnded();
    void finish();

    Sessions m_sessions;
    std::vector<std::function<void()>> m_flushes;
    std::vector<std::function<void()>> m_done;
    int m_open = 0;
    bool m_running = false;
    bool m_finished = false;
};
