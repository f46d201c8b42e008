#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The office's queues: numbered lists of locators that need attention, shared by
// every session. Queue 1 holds records whose time limit is near, queue 8 records the
// airline changed.
class QueueBoard {
public:
    static constexpr int kTimeLimitQueue = 1;
    static constexpr int kAirlineChangeQueue = 8;
    static constexpr int kMaxQueue = 99;

    // Puts a record at the end of a queue, unless it is on it already.
    void add(int queue, const std::string& locator);
    void remove(int queue, const std::string& locator);
    void removeEverywhere(const std::string& locator);

    std::size_t count(int queue) const;
    std::optional<std::string> first(int queue) const;

    // The QT display: one line per queue, 1 and 8 always, others while they hold records.
    std::string countsDisplay(const std::string& office) const;

private:
    std::map<int, std::vector<std::string>> m_queues;
};
