/*
 * Holds the stored records by locator, hands out unused locators and stamps what is stored with a
 * version.
 */
#include "record_store.h"

namespace {

constexpr const char* kLocatorLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

} // namespace

RecordStore::RecordStore(std::uint64_t seed) : m_random(seed) {}

const RecordStore::Stored* RecordStore::find(const std::string& locator) const {
    const auto it = m_records.find(locator);
    return it == m_records.end() ? nullptr : &it->second;
}

std::string RecordStore::newLocator() {
    const std::size_t letters = std::char_traits<char>::length(kLocatorLetters);
    for (;;) {
        std::string locator;
        // The alphabet has 32 characters, so six of them give about a billion locators and a
        // clash, which starts a new draw, is rare.
        for (int i = 0; i < 6; ++i)
            locator += kLocatorLetters[m_random() % letters];
        if (!m_records.contains(locator))
            return locator;
    }
}

std::uint64_t RecordStore::put(const BookingRecord& record) {
    Stored& stored = m_records[record.locator];
    stored.record = record;
    // One counter serves the whole store, so a locator that is removed and stored again gets a new
    // version, not an old one.
    stored.version = ++m_versions;
    return stored.version;
}

void RecordStore::remove(const std::string& locator) {
    m_records.erase(locator);
}
