#pragma once

// The whole root view on a local gateway with in-memory stores, for the app bar, toolbar
// and settings tests.

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QTest>
#include <httplib.h>
#include <memory>

#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"
#include "screens/common/page_stack.h"
#include "screens/terminal/terminal_screen.h"
#include "services/in_memory_credential_store.h"
#include "services/in_memory_preferences_store.h"
#include "style/theme.h"
#include "support/test_gateway_server.h"
#include "support/work_area_models.h"
#include "workspace/workspace.h"

// Returns once the server's accept loop answers: a server stopped before its loop has begun
// would otherwise keep listening and hang its destructor.
inline void waitUntilServing(testsupport::TestGatewayServer& server) {
    httplib::Client client("127.0.0.1", server.port());
    client.Get("/ready");
    server.clearRequests();
}

struct AppHarness {
    testsupport::TestGatewayServer gateway;
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemoryCredentialStore> credentials =
        std::make_shared<InMemoryCredentialStore>();
    std::unique_ptr<OrvexApp> app;

    AppHarness() {
        waitUntilServing(gateway);
        gateway.reply("POST", "/api/v1/connect",
                      {200, "application/json", R"({"success":true,"session_id":"s-1"})"});
        gateway.reply("POST", "/api/v1/command",
                      {200, "application/json", R"({"success":true,"text":"OK"})"});
    }

    // Builds and shows the root view; the stores can be filled before.
    void start() {
        app = std::make_unique<OrvexApp>(testsupport::modelsOn(gateway.baseUrl()), nullptr,
                                         std::make_shared<Desk>(prefs, credentials));
        app->resize(900, 560);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }

    TerminalProvider* model() const { return app->workspaces().first()->model(); }
    PageStack* pages() const { return app->pages(); }

    template <typename T = QWidget> T* find(const QString& name) const {
        return app->findChild<T*>(name);
    }

    void connectSession() {
        QVERIFY(QCoro::waitFor(model()->connect()));
        QVERIFY(model()->isConnected());
    }

    // Saves a grab of the root view when SABLO_SCREENSHOT_DIR names a folder.
    void screenshot(const QString& name) const {
        const QString dir = qEnvironmentVariable("SABLO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(app->grab().save(dir + QLatin1Char('/') + name));
    }

    static void applyTheme() { Theme::apply(*qApp); }
};
