#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One saved account: its connection values as the screens read them, over the
// stored object itself, so a record read and written again keeps every key,
// its order and its value.
class SavedAccount {
public:
    using Json = nlohmann::ordered_json;

    static constexpr qint64 defaultPort = 9000;

    // A new record, its keys in the order the account form has always written them.
    SavedAccount(QString name, QString username, QString password, QString host, qint64 port,
                 bool ssl, QString createdAt);
    // A stored record; nullopt for anything but a JSON object.
    static std::optional<SavedAccount> fromJson(Json json);

    // A key that is missing, or holds a value of another type, reads as the default.
    bool hasName() const { return m_hasName; }
    const QString& name() const { return m_name; } // empty without one
    const QString& host() const { return m_host; } // "localhost"
    qint64 port() const { return m_port; }         // 9000, also when out of range
    const QString& username() const { return m_username; }
    const QString& password() const { return m_password; }
    bool ssl() const { return m_ssl; }
    const QString& createdAt() const { return m_createdAt; }

    // The record carries a "password" key, of whatever type.
    bool hasPasswordKey() const { return m_json.contains("password"); }
    // Kept in place when the key is there, added at the end otherwise.
    void setPassword(const QString& password);

    // The record as held in memory, with its password.
    const Json& json() const { return m_json; }

    bool operator==(const SavedAccount& other) const { return m_json == other.m_json; }

private:
    explicit SavedAccount(Json json);

    Json m_json;
    bool m_hasName = false;
    QString m_name;
    QString m_host = QStringLiteral("localhost");
    qint64 m_port = defaultPort;
    QString m_username;
    QString m_password;
    bool m_ssl = false;
    QString m_createdAt;
};
