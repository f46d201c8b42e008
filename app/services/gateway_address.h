#pragma once

#include <QString>

// The gateway base address fixed at build time (SABLO_GATEWAY_URL).
QString defaultGatewayUrl();
