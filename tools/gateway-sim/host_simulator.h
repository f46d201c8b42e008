#pragma once

#include "account_list.h"
#include "travel_date.h"

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

// The simulated reservation host: sign-in, sessions and the commands it understands.
// Safe to call from the server's worker threads.
class HostSimulator {
public:
    struct ConnectResult {
        bool success = false;
        std::string sessionId;
        std::string message;
    };
    struct CommandResult {
        bool success = false;
        std::string text;    // host output when success
        std::string message; // gateway's reason otherwise
    };

    HostSimulator(AccountList accounts, travel_date::Date businessDate);

    ConnectResult connect(const std::string& username, const std::string& password);
    CommandResult command(const std::string& sessionId, const std::string& cmd);
    // False when the session was unknown or already closed.
    bool disconnect(const std::string& sessionId);

private:
    struct Session {
        std::string username;
        std::string signedInAt;
        unsigned pid = 0;
        bool open = true;
        std::vector<std::string> pages;
        std::size_t page = 0;
        std::string display; // the command that produced `pages`
        std::string origin;
        std::string destination;
        travel_date::Date date{};
    };

    std::string run(Session& session, const std::string& cmd);
    std::string availability(Session& session, const std::string& args, const std::string& display);
    std::string fareQuote(Session& session, const std::string& args);
    std::string workArea(const Session& session) const;
    std::string page(Session& session, int step);
    std::string cancel(const std::string& args);
    std::string newSessionId();

    AccountList m_accounts;
    travel_date::Date m_businessDate;
    std::mutex m_mutex;
    std::map<std::string, Session> m_sessions;
    std::random_device m_entropy;
};
