/*
 * Steps a session through one queue by bringing its first record into work, and on next() dropping
 * that record and showing the new first one. The session's queue and queueLocator are set together
 * and cleared together, and they tell next() and leave() where the session stands. Starting,
 * moving on and leaving are refused while the work has unsaved changes.
 */
#include "queue_desk.h"

#include <regex>

namespace {

const char* const kFinishOrIgnore = "FINISH OR IGNORE\r\n";

} // namespace

QueueDesk::QueueDesk(QueueBoard& queues, BookingDesk& booking)
    : m_queues(queues), m_booking(booking) {}

std::string QueueDesk::counts() const {
    return m_queues.countsDisplay(kOffice);
}

std::string QueueDesk::showFirst(HostSession& session, int queue) {
    const std::string tag = "QUEUE " + std::to_string(queue);
    // A record cancelled while it was queued leaves the queue as it comes up.
    while (const auto locator = m_queues.first(queue)) {
        session.queue = queue;
        // next() removes this locator, not whatever is first by then, since other sessions share
        // the queues.
        session.queueLocator = *locator;
        const std::string shown = m_booking.bringIntoWork(session, *locator);
        // A reply that starts with "PNR " counts as success. After another reply the record is
        // removed, which shortens the queue, so the loop comes to an end.
        if (shown.rfind("PNR ", 0) == 0)
            return tag + "  COUNT " + std::to_string(m_queues.count(queue)) + "\r\n" + shown;
        m_queues.remove(queue, *locator);
    }
    session.queue.reset();
    session.queueLocator.clear();
    return tag + " EMPTY\r\n";
}

std::string QueueDesk::start(HostSession& session, const std::string& args) {
    // Takes "1", " 12" or "/8" but not "100". With two digits at most, stoi cannot overflow.
    static const std::regex pattern(R"(^[\s/:]*(\d{1,2})\s*$)");
    std::smatch match;
    if (!std::regex_match(args, match, pattern))
        return "CHECK QUEUE NUMBER\r\n";
    if (session.work.hasChanges())
        return kFinishOrIgnore;
    return showFirst(session, std::stoi(match[1]));
}

std::string QueueDesk::next(HostSession& session) {
    if (!session.queue)
        return "NOT IN QUEUE\r\n";
    if (session.work.hasChanges())
        return kFinishOrIgnore;
    // The record on display is done: it leaves the queue.
    m_queues.remove(*session.queue, session.queueLocator);
    // An empty queue leaves the work as it is, so without this the finished record would stay
    // there.
    session.work.clear();
    return showFirst(session, *session.queue);
}

std::string QueueDesk::leave(HostSession& session) {
    if (!session.queue)
        return "NOT IN QUEUE\r\n";
    if (session.work.hasChanges())
        return kFinishOrIgnore;
    const int queue = *session.queue;
    session.queue.reset();
    session.queueLocator.clear();
    return "OUT OF QUEUE " + std::to_string(queue) + "\r\n";
}
