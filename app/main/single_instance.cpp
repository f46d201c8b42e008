#include "main/single_instance.h"

#include <QCoroFuture>
#include <QCoroLocalSocket>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPromise>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "async/while_alive.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kServeLimit = 5s;
const QByteArray kRaised = QByteArrayLiteral("raised");
const QByteArray kClosing = QByteArrayLiteral("closing");

std::chrono::milliseconds left(Clock::time_point deadline) {
    return std::max(0ms,
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Resumes once `socket` has more to read, the peer hangs up, the socket goes
// or `deadline` passes. (Waiting for more to read alone would sit out the
// deadline after a hang-up.)
QCoro::Task<void> nextReadOrHangUp(QLocalSocket* socket, Clock::time_point deadline) {
    QPromise<void> woken;
    woken.start();
    QObject watch; // the connections and the timer go with this frame
    const auto wake = [&woken] {
        if (!woken.future().isFinished())
            woken.finish();
    };
    QObject::connect(socket, &QIODevice::readyRead, &watch, wake);
    QObject::connect(socket, &QLocalSocket::disconnected, &watch, wake);
    QObject::connect(socket, &QObject::destroyed, &watch, wake);
    QTimer::singleShot(left(deadline), &watch, wake);
    co_await woken.future();
}

// One line from `socket` without its line feed, once it has come in whole;
// empty when it does not come by `deadline`, grows past `limit`, the peer
// hangs up first, or the socket goes meanwhile.
QCoro::Task<QByteArray> readLine(QLocalSocket* socket, qsizetype limit,
                                 Clock::time_point deadline) {
    const QPointer<QLocalSocket> alive(socket);
    while (!socket->canReadLine()) {
        if (socket->bytesAvailable() > limit || left(deadline) == 0ms ||
            socket->state() != QLocalSocket::ConnectedState)
            co_return {};
        QCoro::Task<void> next = nextReadOrHangUp(socket, deadline);
        co_await std::move(next);
        if (!alive)
            co_return {};
    }
    const QByteArray line = socket->readLine(limit + 2);
    if (!line.endsWith('\n'))
        co_return {};
    co_return line.chopped(1);
}

// The same settings reached by another path are the same settings.
QString canonicalFile(const QString& file) {
    const QFileInfo info(file);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

} // namespace

SingleInstance::SingleInstance(const QString& settingsFile, const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder) {
    m_key = QString::fromLatin1(
        QCryptographicHash::hash(canonicalFile(settingsFile).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
#ifdef Q_OS_WIN
    // A named pipe; the option below keeps it to this user.
    m_serverName = QStringLiteral("sablo-") + m_key;
#else
    m_serverName = QDir(m_folder).filePath(QStringLiteral("sablo-%1.socket").arg(m_key));
#endif
}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

QString SingleInstance::settingsFileOfThisStart() {
    return QSettings().fileName();
}

QString SingleInstance::runtimeFolder() {
    // Qt makes sure this folder belongs to the user and is closed to others.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockPath() const {
    return QDir(m_folder).filePath(QStringLiteral("sablo-%1.lock").arg(m_key));
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_server)
        return Claim::First;
    if (m_folder.isEmpty())
        return Claim::Unguarded;
    if (!QDir(m_folder).exists()) {
        if (!QDir().mkpath(m_folder))
            return Claim::Unguarded;
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a dead owner makes a lock stale, never its age: a program may run for weeks.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        return held ? Claim::Running : Claim::Unguarded;
    }
    // The lock is ours, so a socket still there is a crashed run's.
    QLocalServer::removeServer(m_serverName);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        // Unreachable, the lock would only make later starts wait for nothing.
        delete server;
        m_lock.reset();
        return Claim::Unguarded;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Claim::First;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        serve(socket);
}

QCoro::Task<void> SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QCoro::Task<QByteArray> read = readLine(socket, requestLimit, Clock::now() + kServeLimit);
    // The socket is the server's child, and the server this object's: while
    // the socket exists, so does this.
    const std::optional<QByteArray> request = co_await whileAlive(socket, std::move(read));
    if (!request)
        co_return;
    const QJsonDocument document = QJsonDocument::fromJson(*request);
    if (!document.isArray()) {
        // Not one of ours: no answer.
        socket->abort();
        socket->deleteLater();
        co_return;
    }
    QStringList arguments;
    for (const QJsonValue& argument : document.array())
        arguments.append(argument.toString());
    const bool raised = m_activation && m_activation(arguments);
    socket->write((raised ? kRaised : kClosing) + '\n');
    socket->disconnectFromServer();
}

QCoro::Task<SingleInstance::Answer> SingleInstance::handOver(QStringList arguments,
                                                             std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    const QByteArray request =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
    while (left(deadline) > 0ms) {
        QLocalSocket socket;
        if (co_await qCoro(socket).connectToServer(m_serverName, QIODevice::ReadWrite,
                                                   left(deadline))) {
            socket.write(request);
            const QByteArray answer = co_await readLine(&socket, 64, deadline);
            if (answer == kRaised)
                co_return Answer::Raised;
            // Hung up without a word before the limit: it ended while this
            // asked, so this start tries again as for one that is closing.
            const bool hungUp = answer.isEmpty() &&
                                socket.state() != QLocalSocket::ConnectedState &&
                                left(deadline) > 0ms;
            if (answer != kClosing && !hungUp)
                co_return Answer::NoAnswer;
        }
        // Ending, or between its lock and its socket: try again in a moment;
        // once it has ended, its lock is free and this start runs.
        QCoro::Task<> pause = QCoro::sleepFor(50ms);
        if (!co_await whileAlive(this, std::move(pause)))
            co_return Answer::NoAnswer;
        if (claim() == Claim::First)
            co_return Answer::Claimed;
    }
    co_return Answer::NoAnswer;
}
