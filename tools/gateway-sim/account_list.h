#pragma once

#include <string>
#include <vector>

// The terminal users the simulated host accepts.
class AccountList {
public:
    void add(std::string username, std::string password);

    // Lines "username:password"; blank lines and lines starting with "#" are skipped.
    // Throws std::runtime_error naming the file and line on a malformed entry.
    void loadFile(const std::string& path);

    bool verify(const std::string& username, const std::string& password) const;
    std::size_t size() const { return m_accounts.size(); }

private:
    struct Account {
        std::string username;
        std::string password;
    };
    std::vector<Account> m_accounts;
};
