/*
 * Runs the gateway simulator from the build directory as a child process. start() blocks until
 * standard output announces the listening address, which becomes the base URL that port() reads.
 * Standard error gathers in m_stderr through a signal, and the destructor ends the process.
 */
#include "support/simulator_process.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace testsupport {

QString simulatorPath() {
    return qEnvironmentVariable("SABLO_BUILD_DIR") +
           QStringLiteral("/tools/gateway-sim/gateway-sim");
}

bool SimulatorProcess::start(const QStringList& args) {
    m_process.setProgram(simulatorPath());
    m_process.setArguments(args);
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_stderr += m_process.readAllStandardError(); });
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    // The closing newline matters because output arrives in pieces: without it, a port 8080 cut
    // after two digits would match as 80.
    static const QRegularExpression listening(
        QStringLiteral(R"(listening on (http://127\.0\.0\.1:\d+)\n)"));
    QByteArray out;
    while (m_process.state() == QProcess::Running) {
        const auto match = listening.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_base = match.captured(1) + QStringLiteral("/api/v1");
            return true;
        }
        if (!m_process.waitForReadyRead(5000))
            return false;
        out += m_process.readAllStandardOutput();
    }
    return false;
}

SimulatorProcess::~SimulatorProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
}

int SimulatorProcess::port() const {
    return QUrl(m_base).port();
}

QByteArray SimulatorProcess::stderrText() {
    // Lets a pending ready-read signal append its output before the copy is taken.
    QCoreApplication::processEvents();
    return m_stderr;
}

} // namespace testsupport
