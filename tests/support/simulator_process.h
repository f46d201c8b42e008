#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Where the build put the gateway simulator (SABLO_BUILD_DIR is set by CTest).
QString simulatorPath();

// One running gateway simulator; stopped when dropped.
class SimulatorProcess {
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it with `args` and waits for its "listening on" line.
    bool start(const QStringList& args);

    // "http://127.0.0.1:<port>/api/v1"; empty until started.
    const QString& base() const { return m_base; }
    int port() const;
    // Everything it logged so far.
    QByteArray stderrText();

private:
    QProcess m_process;
    QString m_base;
    QByteArray m_stderr;
};

} // namespace testsupport
