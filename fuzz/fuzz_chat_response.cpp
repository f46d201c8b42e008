// ChatResponse.fromJson on any JSON value: a record or ProtocolError, nothing else.
#include "fuzz_support.h"
#include "models/chat_response.h"
#include "models/protocol_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApplication();
    // With exceptions off, malformed text comes back as a discarded value and ends the run early,
    // so fromJson gets only parsed JSON.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    // ProtocolError is the accepted way to refuse a value; another exception type escapes the
    // target and stops the fuzzer.
    try {
        const ChatResponse response = ChatResponse::fromJson(json);
        fuzzing::require(!response.type.isEmpty(), "a reply has a type");
        fuzzing::require(response.type != QLatin1String("error"), "no reply reads as an error");
        if (response.isQuestion())
            fuzzing::require(response.missing.has_value(), "a question lists what is missing");
        (void)response.toString();
    } catch (const ProtocolError&) {
    }
    return 0;
}
