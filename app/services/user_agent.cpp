#include "services/user_agent.h"

#include <QString>
#include <QSysInfo>
#include <QtGlobal>

// The build may hand over the project's version; otherwise this one, which
// tests/proxy/tst_network_proxy keeps equal to the project's.
#ifndef SABLO_VERSION
#define SABLO_VERSION "1.0.0"
#endif

namespace http {

namespace {

// The system's name goes into a header comment: printable ASCII only, and
// none of the characters that would end or nest the comment.
QByteArray systemName() {
    QByteArray name;
    for (const QChar c : QSysInfo::prettyProductName()) {
        const char16_t code = c.unicode();
        if (code >= 0x20 && code < 0x7F && code != '(' && code != ')' && code != ';' &&
            code != '\\')
            name += static_cast<char>(code);
    }
    name = name.simplified();
    if (name.isEmpty())
        name = QSysInfo::kernelType().toLatin1();
    return name;
}

} // namespace

QByteArray userAgent() {
    static const QByteArray text =
        QByteArray("Sablo/") + SABLO_VERSION + " (" + systemName() + "; Qt " + qVersion() + ")";
    return text;
}

} // namespace http
