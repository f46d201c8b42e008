#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Command-line settings of the gateway simulator.
struct SimOptions {
    int port = 8787;
    int latencyMs = 0;
    int jitterMs = 0;          // a random extra delay from 0 to this, per answer
    int disconnectDelayMs = 0; // a slow sign-off: extra wait before /disconnect closes
    double failRate = 0.0;
    std::optional<std::uint64_t> seed;
    std::string accountsFile;
    std::string recordsFile; // invented booking records to store at start (JSON)
    std::string demoUser = "demo";
    std::string demoPassword = "demo123";
    bool help = false;
    // The host command FLOOD answers one maximal reply (just under 16 MiB)
    // made of line feeds alone.
    bool floodAnswer = false;

    // Reads the arguments after the program name. The demo password may also come
    // from SABLO_SIM_DEMO_PASSWORD (given as `envDemoPassword`), so it need not show
    // in the process list; the option wins over the variable.
    // Throws OptionError on a bad option.
    static SimOptions parse(const std::vector<std::string>& args,
                            const char* envDemoPassword = nullptr);
    static std::string usage();
};

class OptionError : public std::runtime_error {
public:
    explicit OptionError(const std::string& what) : std::runtime_error(what) {}
};
