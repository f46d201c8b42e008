#pragma once

#include <stdexcept>
#include <string>

// Raised by fromJson when a reply does not have the shape the protocol gives;
// the clients turn it into their failure records, it never reaches a screen.
class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(const std::string& what) : std::runtime_error(what) {}
};
