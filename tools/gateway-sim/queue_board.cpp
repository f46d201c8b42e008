/*
 * Keeps lists of locators by queue number, in the order they were added, and formats their counts
 * for display. A queue comes into being with its first add() and stays in the map once emptied, so
 * count() and first() treat an empty list and an unknown number alike.
 */
#include "queue_board.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* queueName(int queue) {
    switch (queue) {
    case QueueBoard::kTimeLimitQueue:
        return "TKTL WITHIN 24 HOURS";
    case QueueBoard::kAirlineChangeQueue:
        return "CHANGED BY AIRLINE";
    default:
        return "GENERAL";
    }
}

} // namespace

void QueueBoard::add(int queue, const std::string& locator) {
    std::vector<std::string>& records = m_queues[queue];
    if (std::find(records.begin(), records.end(), locator) == records.end())
        records.push_back(locator);
}

void QueueBoard::remove(int queue, const std::string& locator) {
    const auto it = m_queues.find(queue);
    if (it != m_queues.end())
        std::erase(it->second, locator);
}

void QueueBoard::removeEverywhere(const std::string& locator) {
    for (auto& [queue, records] : m_queues)
        std::erase(records, locator);
}

std::size_t QueueBoard::count(int queue) const {
    const auto it = m_queues.find(queue);
    return it == m_queues.end() ? 0 : it->second.size();
}

std::optional<std::string> QueueBoard::first(int queue) const {
    const auto it = m_queues.find(queue);
    if (it == m_queues.end() || it->second.empty())
        return std::nullopt;
    return it->second.front();
}

std::string QueueBoard::countsDisplay(const std::string& office) const {
    std::string text = " QUEUE COUNT  " + office + "\r\n";
    // Starting with these two at zero shows them even when nothing was ever queued. The loop then
    // fills in real counts, and the map puts the lines in numeric order.
    std::map<int, std::size_t> shown = {{kTimeLimitQueue, 0}, {kAirlineChangeQueue, 0}};
    for (const auto& [queue, records] : m_queues) {
        if (!records.empty() || shown.contains(queue))
            shown[queue] = records.size();
    }
    for (const auto& [queue, count] : shown) {
        char line[64];
        // Three records on queue 8 give " Q8     3  CHANGED BY AIRLINE". The longest name has 20
        // characters, so a line fits well within the buffer.
        std::snprintf(line, sizeof line, " Q%-2d %4zu  %s\r\n", queue, count, queueName(queue));
        text += line;
    }
    return text;
}
