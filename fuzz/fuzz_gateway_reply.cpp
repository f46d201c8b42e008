// The gateway client's readers on any answer. The first byte picks the
// operation (connect, command, banner) and whether the status is 200; the
// first line is the content type, the rest the body.
#include "fuzz_support.h"
#include "services/reply_readers.h"

namespace {

constexpr qsizetype kLongestStatusMessage =
    qsizetype(sizeof("HTTP 500: ") - 1) + http::kShownFailureBodyBytes + 1;

template <typename Response>
void checkRecord(const Response& response, const http::Exchange& exchange, const char* prefix) {
    // A gateway may refuse without a message; the model words that itself.
    if (exchange.status == 200)
        return;
    fuzzing::require(!response.success && response.message && !response.message->isEmpty(),
                     "another status is a failure with a message");
    const QString& message = *response.message;
    fuzzing::require(message.startsWith(QLatin1String("HTTP 500: ")) ||
                         message.startsWith(QLatin1String(prefix)),
                     "a failed status names itself or the error", message);
    fuzzing::require(message.size() <= kLongestStatusMessage,
                     "a failure body is cut in the message", message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    fuzzing::Input input(data, size);
    const std::uint8_t selector = input.byte();
    http::Exchange exchange;
    exchange.status = (selector & 0x80) ? 500 : 200;
    exchange.contentType = input.until('\n');
    exchange.body = input.remaining();

    switch (selector % 3) {
    case 0:
        checkRecord(reply_readers::readConnectReply(exchange), exchange, "Connection failed: ");
        break;
    case 1:
        checkRecord(reply_readers::readCommandReply(exchange), exchange, "Command failed: ");
        break;
    default: {
        const QString banner = reply_readers::readAdReply(exchange);
        fuzzing::require(exchange.status == 200 || banner.isEmpty(), "a failed banner is empty");
        break;
    }
    }
    return 0;
}
