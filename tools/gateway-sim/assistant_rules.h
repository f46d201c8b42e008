#pragma once

#include "travel_date.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Rule-based stand-in for the assistant service behind /chat: turns a request in
// plain language into host commands, a question for what is missing, or an explanation.
class AssistantRules {
public:
    explicit AssistantRules(travel_date::Date businessDate);

    // `request` is the parsed /chat body. Throws ChatRequestError when its shape is wrong.
    // The reply never contains anything from the request's "llm" settings.
    nlohmann::ordered_json reply(const nlohmann::json& request) const;

private:
    struct Trip {
        std::string origin;
        std::string destination;
        std::optional<travel_date::Date> date;
    };

    nlohmann::ordered_json answer(const std::string& message, const std::string& screen,
                                  bool connected, bool followRemarks) const;
    // A request to read a remark is answered as the last remark on the screen says.
    nlohmann::ordered_json remarkReply(const std::string& screen, bool connected) const;
    void readInto(Trip& trip, const std::string& text) const;
    std::optional<travel_date::Date> findDate(const std::string& text) const;
    Trip earlierQuestionTurns(const std::string& screen) const;
    nlohmann::ordered_json tripReply(const Trip& trip, const std::string& message,
                                     bool connected) const;

    travel_date::Date m_today;
};

class ChatRequestError : public std::runtime_error {
public:
    explicit ChatRequestError(const std::string& what) : std::runtime_error(what) {}
};
