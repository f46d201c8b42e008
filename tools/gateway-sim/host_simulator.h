#pragma once

#include "account_list.h"
#include "booking_desk.h"
#include "host_session.h"
#include "queue_board.h"
#include "queue_desk.h"
#include "record_store.h"
#include "records_file.h"
#include "seat_inventory.h"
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

    // Starts with the sample records on the queues.
    HostSimulator(AccountList accounts, travel_date::Date businessDate);

    // Stores a record read from a records file; the host's error text, or empty.
    std::string load(const LoadedRecord& loaded);

    ConnectResult connect(const std::string& username, const std::string& password);
    CommandResult command(const std::string& sessionId, const std::string& cmd);
    // False when the session was unknown or already closed.
    bool disconnect(const std::string& sessionId);

private:
    std::string run(HostSession& session, const std::string& cmd);
    std::string booking(HostSession& session, const std::string& entry, const std::string& token,
                        const std::string& args);
    std::string availability(HostSession& session, const std::string& args,
                             const std::string& display);
    std::string fareQuote(HostSession& session, const std::string& args);
    std::string workArea(const HostSession& session) const;
    std::string page(HostSession& session, int step);
    std::string newSessionId();

    AccountList m_accounts;
    travel_date::Date m_businessDate;
    std::mutex m_mutex;
    std::map<std::string, HostSession> m_sessions;
    std::random_device m_entropy;
    RecordStore m_store;
    SeatInventory m_seats;
    QueueBoard m_queues;
    BookingDesk m_booking;
    QueueDesk m_queueDesk;
};
