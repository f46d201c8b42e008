#pragma once

// Small helpers for the session model's tests: a model on in-memory stores
// whose settings have loaded, and a session opened against the local gateway.

#include "providers/terminal_provider.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "support/test_gateway_server.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

namespace providertest {

using namespace std::chrono_literals;

// A model on in-memory stores, returned once its stored settings have loaded
// so that their notifications do not mix with the ones a test counts.
inline std::unique_ptr<TerminalProvider> makeProvider(const QString& gatewayUrl,
                                                      std::chrono::milliseconds adTimeout = 5s) {
    TerminalProvider::Environment environment{gatewayUrl,
                                              std::make_shared<InMemoryPreferencesStore>(),
                                              std::make_shared<InMemoryCredentialStore>()};
    environment.adTimeout = adTimeout;
    auto provider = std::make_unique<TerminalProvider>(std::move(environment));
    QCoro::waitFor(provider->preferencesLoaded());
    return provider;
}

inline testsupport::ScriptedReply json(const QByteArray& body, int status = 200,
                                       std::chrono::milliseconds delay = 0ms) {
    testsupport::ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.delay = delay;
    return reply;
}

inline QByteArray apiPath(const char* operation) {
    return QByteArray("/api/v1/") + operation;
}

// Opens session `sessionId` through the gateway and leaves the screen cleared
// to a bare prompt.
inline bool openSession(TerminalProvider& provider, testsupport::TestGatewayServer& server,
                        const QByteArray& sessionId = "S1") {
    server.reply("POST", apiPath("connect"),
                 json("{\"success\":true,\"session_id\":\"" + sessionId + "\"}"));
    server.reply("GET", apiPath("ad"), json("{\"content\":\"\"}"));
    const bool connected = QCoro::waitFor(provider.connect());
    provider.clearTerminal();
    server.clearRequests();
    return connected && provider.isConnected();
}

// Replaces the whole screen with `text` and puts the cursor at `cursor`,
// through the model's own editing operations.
inline void typeScreen(TerminalProvider& provider, const QString& text, qsizetype cursor) {
    provider.setCursorOffset(0);
    while (!provider.terminalContent().isEmpty())
        provider.deleteAtCursor();
    provider.insertAtCursor(text);
    provider.setCursorOffset(cursor);
}

inline nlohmann::ordered_json jsonBody(const testsupport::RecordedRequest& request) {
    return nlohmann::ordered_json::parse(request.body.toStdString());
}

inline QString field(const nlohmann::ordered_json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}

// Requests to one path, in arrival order.
inline QList<testsupport::RecordedRequest> requestsTo(const testsupport::TestGatewayServer& server,
                                                      const char* operation) {
    QList<testsupport::RecordedRequest> found;
    for (const auto& request : server.requests())
        if (request.path == apiPath(operation))
            found.append(request);
    return found;
}

} // namespace providertest
