#pragma once

#include "booking_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>

// The records ended in this run, by locator, shared by every session. Each keeps a
// version, so an end made on an out-of-date copy can be refused.
class RecordStore {
public:
    static constexpr std::size_t kMaxRecords = 1000;

    struct Stored {
        BookingRecord record;
        std::uint64_t version = 0;
    };

    explicit RecordStore(std::uint64_t seed);

    const Stored* find(const std::string& locator) const;
    bool full() const { return m_records.size() >= kMaxRecords; }
    std::size_t size() const { return m_records.size(); }

    // Six letters and digits no record has, without the look-alikes 0/O and 1/I.
    std::string newLocator();
    // Stores `record` under its locator (set, and not stored yet unless replacing);
    // returns the new version.
    std::uint64_t put(const BookingRecord& record);
    void remove(const std::string& locator);

private:
    std::map<std::string, Stored> m_records;
    std::mt19937_64 m_random;
    std::uint64_t m_versions = 0;
};
