#pragma once

// SIGTERM and SIGINT (log-out, `systemctl stop`, `kill`, Ctrl+C) turned into a
// call on the UI thread, so they end the program the way closing its window
// does. The handler only writes to a pipe; a socket notifier reads it.

#include <QObject>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Takes both signals for the rest of the process, before any Qt object
    // exists (first thing in main): a signal from then on waits in the pipe
    // until a watcher reads it, so a program still starting is not killed and
    // the request is not lost. Needs no Qt; false when the pipe could not be
    // made. A signal ignored when the program started stays ignored.
    static bool installForProcess();

    // `onSignal` runs on this object's thread, once per signal received,
    // including those that arrived before it was made (after
    // installForProcess). Without installForProcess it takes both signals'
    // handlers itself and puts the previous ones back when it is gone; after
    // it, the handlers stay to the process's end, so a signal while the
    // program winds down cannot kill it either. An ignored signal stays
    // ignored. Only one instance may be live at a time.
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return m_active; }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
    bool m_ownsHandlers = false;
};
