#pragma once

#include "booking_desk.h"
#include "host_session.h"
#include "queue_board.h"

#include <string>

// Working the office's queues: QT counts, QS n starts a queue with its first record,
// QN finishes the record on display and shows the next, QD leaves the queue.
class QueueDesk {
public:
    QueueDesk(QueueBoard& queues, BookingDesk& booking);

    std::string counts() const;                                       // QT
    std::string start(HostSession& session, const std::string& args); // QS 1
    std::string next(HostSession& session);                           // QN
    std::string leave(HostSession& session);                          // QD

private:
    // The queue's first record into work, under a line naming the queue and its count.
    std::string showFirst(HostSession& session, int queue);

    QueueBoard& m_queues;
    BookingDesk& m_booking;
};
