#pragma once

#include <QCoroTask>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running program per settings file. The first start holds a lock and
// listens on a local socket, both in a folder of the user's own; a later start
// on the same settings hands its arguments over and ends, and the first brings
// its window to the front. A lock left by a program that crashed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        First,     // this start runs the program (and listens from now on)
        Running,   // another start runs it: hand over
        Unguarded, // no lock could be made here; this start runs without one
    };
    enum class Answer {
        Raised,   // the running program has its window in front
        Claimed,  // it ended meanwhile: this start runs the program (and listens)
        NoAnswer, // nobody answered within the limit
    };
    // Called with a later start's arguments; returns whether the window came
    // to the front (false while the program is closing).
    using Activation = std::function<bool(const QStringList& arguments)>;

    // `settingsFile`: the preferences file of this start; `folder`: where the
    // lock and the socket go (a folder only the user may enter).
    SingleInstance(const QString& settingsFile, const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The preferences file and the user's runtime folder of a normal start,
    // once the platform registrations have run.
    static QString settingsFileOfThisStart();
    static QString runtimeFolder();

    // Takes the lock (a stale one included) and, when first, listens.
    Claim claim();
    // What a later start does when `Running`: sends `arguments` and completes
    // with the answer, at most `limit` after it began. While the running
    // program is closing, it waits for its lock.
    QCoro::Task<Answer> handOver(QStringList arguments, std::chrono::milliseconds limit);
    // What the first start does with a later start's request.
    void setActivation(Activation activation) { m_activation = std::move(activation); }

    // The socket's name (on Unix, its path) and the lock file's path.
    QString serverName() const { return m_serverName; }
    QString lockPath() const;

    // The longest request a later start may send.
    static constexpr qsizetype requestLimit = 64 * 1024;

private:
    QCoro::Task<void> serve(QLocalSocket* socket);
    void acceptConnections();

    QString m_folder;
    QString m_key;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    Activation m_activation;
};
