#pragma once

#include "models/chat_response.h"
#include "models/command_response.h"
#include "models/connect_response.h"
#include "services/http_support.h"

#include <QString>

// What the clients make of a finished exchange: the protocol's record, every
// failure turned into its failure form. None of them throws.
namespace reply_readers {

ConnectResponse readConnectReply(const http::Exchange& exchange);
CommandResponse readCommandReply(const http::Exchange& exchange);
// The banner text; empty on every failure.
QString readAdReply(const http::Exchange& exchange);
ChatResponse readChatReply(const http::Exchange& exchange);

} // namespace reply_readers
