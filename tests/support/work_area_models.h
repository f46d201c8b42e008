#pragma once

#include <QString>
#include <memory>

#include "desk/desk.h"
#include "main/orvex_app.h"
#include "providers/terminal_provider.h"

namespace testsupport {

// The models of an app's work areas: each talks to `gatewayUrl` and shares
// the app's desk.
inline OrvexApp::ModelFactory modelsOn(QString gatewayUrl) {
    return [gatewayUrl](std::shared_ptr<Desk> desk) {
        TerminalProvider::Environment environment;
        environment.gatewayUrl = gatewayUrl;
        environment.desk = std::move(desk);
        return std::make_unique<TerminalProvider>(std::move(environment));
    };
}

} // namespace testsupport
