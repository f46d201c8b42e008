#pragma once

#include <QByteArray>

namespace http {

// What every request says it is: "Sablo/<version> (<OS>; Qt <version>)", so a
// gateway's or a proxy's logs can tell the client and its version apart.
QByteArray userAgent();

} // namespace http
