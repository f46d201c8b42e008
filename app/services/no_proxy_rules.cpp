#include "services/no_proxy_rules.h"

#include <QtGlobal>
#include <algorithm>

namespace {

// "1" to "65535"; -1 for anything else.
int parsePort(QStringView text) {
    bool isNumber = false;
    const int port = text.toInt(&isNumber);
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                                           [](QChar c) { return c.isDigit(); });
    return isNumber && digitsOnly && port >= 1 && port <= 65535 ? port : -1;
}

QString withoutFinalDot(QString name) {
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

} // namespace

NoProxyRules::NoProxyRules(const QString& list) {
    for (const QString& entry : list.split(QLatin1Char(','))) {
        Rule rule;
        if (parse(entry, rule))
            m_rules << rule;
    }
}

NoProxyRules NoProxyRules::fromEnvironment() {
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (qEnvironmentVariableIsSet(name))
            return NoProxyRules(qEnvironmentVariable(name));
    }
    return NoProxyRules();
}

bool NoProxyRules::matches(const QString& host, int port) const {
    QString name = withoutFinalDot(host.trimmed().toLower());
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QHostAddress address(name);
    return std::any_of(m_rules.begin(), m_rules.end(),
                       [&](const Rule& rule) { return covers(rule, name, address, port); });
}

// An entry that cannot be read is dropped whole: read loosely (without its
// port, say) it would exempt more than was written.
bool NoProxyRules::parse(QString entry, Rule& rule) {
    entry = entry.trimmed().toLower();
    if (entry.isEmpty())
        return false;
    if (entry == QLatin1String("*")) {
        rule.kind = Rule::Kind::Everything;
        return true;
    }

    QString host = entry;
    if (entry.startsWith(QLatin1Char('['))) {
        // [v6], [v6]:port or [v6]/prefix
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = entry.mid(1, close - 1);
        const QStringView rest = QStringView(entry).mid(close + 1);
        if (rest.startsWith(QLatin1Char(':'))) {
            rule.port = parsePort(rest.mid(1));
            if (rule.port < 0)
                return false;
        } else if (rest.startsWith(QLatin1Char('/'))) {
            host += rest;
        } else if (!rest.isEmpty()) {
            return false;
        }
        return parseAddress(host, rule);
    }
    if (entry.count(QLatin1Char(':')) == 1 && !entry.contains(QLatin1Char('/'))) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        rule.port = parsePort(QStringView(entry).mid(colon + 1));
        if (rule.port < 0)
            return false;
        host = entry.left(colon);
    }
    if (parseAddress(host, rule))
        return true;
    if (host.contains(QLatin1Char(':')) || host.contains(QLatin1Char('/')))
        return false;

    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);
    host = withoutFinalDot(host);
    if (host.isEmpty())
        return false;
    rule.kind = Rule::Kind::Domain;
    rule.domain = host;
    return true;
}

bool NoProxyRules::parseAddress(const QString& text, Rule& rule) {
    if (text.contains(QLatin1Char('/'))) {
        const auto [network, prefixLength] = QHostAddress::parseSubnet(text);
        if (network.isNull() || prefixLength < 0)
            return false;
        rule.kind = Rule::Kind::Range;
        rule.address = network;
        rule.prefixLength = prefixLength;
        return true;
    }
    const QHostAddress address(text);
    if (address.isNull())
        return false;
    rule.kind = Rule::Kind::Address;
    rule.address = address;
    return true;
}

bool NoProxyRules::covers(const Rule& rule, const QString& host, const QHostAddress& address,
                          int port) {
    if (rule.port >= 0 && rule.port != port)
        return false;
    switch (rule.kind) {
    case Rule::Kind::Everything:
        return true;
    case Rule::Kind::Domain:
        // Names only: "0.1" does not cover 10.0.0.1.
        return address.isNull() &&
               (host == rule.domain ||
                (host.endsWith(rule.domain) &&
                 host.at(host.size() - rule.domain.size() - 1) == QLatin1Char('.')));
    case Rule::Kind::Address:
        return !address.isNull() && address.isEqual(rule.address);
    case Rule::Kind::Range:
        return !address.isNull() && address.isInSubnet(rule.address, rule.prefixLength);
    }
    return false;
}
