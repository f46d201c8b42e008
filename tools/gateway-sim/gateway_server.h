#pragma once

#include "assistant_rules.h"
#include "host_simulator.h"
#include "sim_options.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <random>
#include <string>

// The HTTP face of the simulator: the /api/v1 routes on 127.0.0.1, with the optional
// delay and failure injection, and one log line per request on standard error.
class GatewayServer {
public:
    GatewayServer(const SimOptions& options, HostSimulator& host, AssistantRules& assistant);

    // Binds 127.0.0.1 on the configured port (any free one for 0); the port, or -1.
    int bind();
    // Serves until the process ends; false when serving failed.
    bool serve();

private:
    // A route fills the response and returns the details worth logging.
    using Route = std::function<std::string(const httplib::Request&, httplib::Response&)>;

    httplib::Server::Handler wrap(Route route);
    // Extra delay for one answer, from 0 to --jitter milliseconds.
    int jitter();
    bool injectFailure(httplib::Response& response, std::string& note);
    void log(const httplib::Request& request, int status, long long elapsedMs,
             const std::string& note);

    std::string connect(const httplib::Request& request, httplib::Response& response);
    std::string command(const httplib::Request& request, httplib::Response& response);
    std::string disconnect(const httplib::Request& request, httplib::Response& response);
    std::string ad(const httplib::Request& request, httplib::Response& response);
    std::string chat(const httplib::Request& request, httplib::Response& response);

    SimOptions m_options;
    HostSimulator& m_host;
    AssistantRules& m_assistant;
    httplib::Server m_server;
    std::mutex m_randomMutex;
    std::mt19937_64 m_random;
    std::mutex m_logMutex;
};
