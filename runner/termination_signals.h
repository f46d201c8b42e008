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
    // `onSignal` runs on this object's thread, once per signal received. A
    // signal that was ignored when the program started stays ignored.
    // Only one instance may be live at a time; it owns both signals' handlers
    // until it is gone, when the previous ones are put back.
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
};
