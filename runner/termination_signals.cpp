#include "termination_signals.h"

#ifndef _WIN32

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[kSignals.size()];
// installForProcess was called: the handlers stay until the process ends.
bool s_forProcess = false;
// One watcher reads the pipe at a time.
bool s_watcherLive = false;

// Async-signal-safe: one byte naming the signal. A full pipe drops it; the
// bytes already in it end the program the same way.
void writeSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

bool installHandlers() {
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &s_previous[i]);
        // A signal ignored by whoever started the program (a background job of
        // a script ignores SIGINT) stays ignored.
        if (s_previous[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

void removeHandlers() {
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &s_previous[i], nullptr);
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
    s_pipe[0] = s_pipe[1] = -1;
}

} // namespace

bool TerminationSignals::installForProcess() {
    if (s_pipe[0] < 0 && !installHandlers())
        return false;
    s_forProcess = true;
    return true;
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    if (s_watcherLive)
        return;
    if (s_pipe[0] < 0) {
        if (!installHandlers())
            return;
        m_ownsHandlers = true;
    }
    // Bytes already in the pipe (signals from before this watcher) make it
    // readable at once: they are handled on the loop's first turn.
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    s_watcherLive = true;
    m_active = true;
}

TerminationSignals::~TerminationSignals() {
    if (!m_active)
        return;
    delete m_notifier;
    s_watcherLive = false;
    if (m_ownsHandlers && !s_forProcess)
        removeHandlers();
}

void TerminationSignals::readSignals() {
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(s_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (m_onSignal)
                m_onSignal(bytes[i]);
        }
    }
}

#else

// Windows ends a GUI program with window messages, which the window handles.
bool TerminationSignals::installForProcess() {
    return true;
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignals() {}

#endif
