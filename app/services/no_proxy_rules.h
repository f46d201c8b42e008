#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// The hosts a no_proxy list sends past the environment's proxy, by curl's
// rules: "*" for every host; a domain with or without its leading dot covers
// itself and its subdomains; an IPv4 or IPv6 address (brackets optional) or a
// CIDR range covers the addresses it names, never a host name; a ":port"
// after a host or address limits the entry to that port. Entries are
// separated by commas, compared without regard to case, and blank ones are
// skipped. Names are never resolved.
class NoProxyRules {
public:
    // Exempts nothing.
    NoProxyRules() = default;
    explicit NoProxyRules(const QString& list);

    // From no_proxy, or NO_PROXY when that is not set.
    static NoProxyRules fromEnvironment();

    bool isEmpty() const { return m_rules.isEmpty(); }
    // `host` as a URL gives it (an IPv6 address without brackets), `port` the
    // port the request goes to.
    bool matches(const QString& host, int port) const;

private:
    struct Rule {
        enum class Kind { Everything, Domain, Address, Range };
        Kind kind = Kind::Everything;
        QString domain;
        QHostAddress address;
        int prefixLength = -1;
        int port = -1; // any
    };

    static bool parse(QString entry, Rule& rule);
    static bool parseAddress(const QString& text, Rule& rule);
    static bool covers(const Rule& rule, const QString& host, const QHostAddress& address,
                       int port);

    QList<Rule> m_rules;
};
