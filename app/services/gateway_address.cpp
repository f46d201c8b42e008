/*
 * Turns the build-time SABLO_GATEWAY_URL string literal into a QString.
 */
#include "services/gateway_address.h"

QString defaultGatewayUrl() {
    return QStringLiteral(SABLO_GATEWAY_URL);
}
