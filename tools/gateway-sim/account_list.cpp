/*
 * Keeps usernames and passwords in memory and tells whether a given pair matches. Entries go in
 * through add, also those from loadFile, so stored usernames are upper-case; verify upper-cases
 * the name it is given, and "agt1" finds "AGT1". Passwords are stored and compared unchanged.
 */
#include "account_list.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Compares every byte so the answer time does not reveal how much of a password matched.
bool sameSecret(const std::string& a, const std::string& b) {
    // Later steps only OR bits in, so a length difference recorded here stays. Without it "ab" and
    // "abc" would compare equal, because the loop runs over a alone.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

} // namespace

void AccountList::add(std::string username, std::string password) {
    m_accounts.push_back({upper(std::move(username)), std::move(password)});
}

void AccountList::loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read accounts file " + path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        // The first colon splits the line, so a password may contain colons: "u:a:b" gives the
        // password "a:b".
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == line.size())
            throw std::runtime_error(path + ":" + std::to_string(number) +
                                     ": expected username:password");
        add(line.substr(0, colon), line.substr(colon + 1));
    }
}

bool AccountList::verify(const std::string& username, const std::string& password) const {
    // Host user ids are case-insensitive, passwords are not.
    const std::string wanted = upper(username);
    // A username added twice keeps both entries, and either password is accepted.
    bool found = false;
    for (const Account& account : m_accounts) {
        if (account.username == wanted && sameSecret(account.password, password))
            found = true;
    }
    return found;
}
