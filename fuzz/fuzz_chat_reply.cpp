// The assistant client's reader on any answer. The first byte says whether
// the status is 200; the first line is the content type, the rest the body.
#include "fuzz_support.h"
#include "services/reply_readers.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    fuzzing::Input input(data, size);
    http::Exchange exchange;
    exchange.status = (input.byte() & 0x80) ? 500 : 200;
    exchange.contentType = input.until('\n');
    exchange.body = input.remaining();

    const ChatResponse response = reply_readers::readChatReply(exchange);
    static const QStringList kTypes = {QStringLiteral("commands"), QStringLiteral("question"),
                                       QStringLiteral("explain"), QStringLiteral("unknown"),
                                       QStringLiteral("error")};
    fuzzing::require(kTypes.contains(response.type), "a known record type", response.type);
    if (response.type == QLatin1String("error"))
        fuzzing::require(response.message.has_value(), "an error has a message");
    if (exchange.status != 200)
        fuzzing::require(response.type == QLatin1String("error"), "another status is an error");
    if (response.isCommands())
        fuzzing::require(response.commands.has_value(), "commands are a list");
    (void)response.toString();
    return 0;
}
