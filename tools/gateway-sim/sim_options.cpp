#include "sim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 10> kValueOptions = {
    "--port", "--latency",  "--jitter",  "--disconnect-delay", "--fail",
    "--seed", "--accounts", "--records", "--demo-user",        "--demo-password"};

template <typename Number>
Number parseNumber(const std::string& option, const std::string& text, Number low, Number high,
                   const char* range) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "80x" parses as 80 but leaves ptr
    // short of end and is refused. Both bounds are inclusive: port 65535 passes, 65536 throws.
    // Empty text and a leading "+" also fail.
    if (error != std::errc() || ptr != end || value < low || value > high)
        throw OptionError(option + ": expected " + range + ", got \"" + text + "\"");
    return value;
}

} // namespace

SimOptions SimOptions::parse(const std::vector<std::string>& args, const char* envDemoPassword) {
    SimOptions options;
    if (envDemoPassword && *envDemoPassword)
        options.demoPassword = envDemoPassword;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option == "--flood-answer") {
            options.floodAnswer = true;
            continue;
        }
        if (std::find(kValueOptions.begin(), kValueOptions.end(), option) == kValueOptions.end())
            throw OptionError("unknown option " + option);
        if (i + 1 >= args.size())
            throw OptionError(option + ": missing value");
        const std::string& value = args[++i];
        if (option == "--port")
            options.port = parseNumber<int>(option, value, 0, 65535, "a port from 0 to 65535");
        else if (option == "--latency")
            options.latencyMs =
                parseNumber<int>(option, value, 0, 600000, "milliseconds from 0 to 600000");
        else if (option == "--jitter")
            options.jitterMs =
                parseNumber<int>(option, value, 0, 600000, "milliseconds from 0 to 600000");
        else if (option == "--disconnect-delay")
            options.disconnectDelayMs =
                parseNumber<int>(option, value, 0, 600000, "milliseconds from 0 to 600000");
        else if (option == "--fail")
            options.failRate = parseNumber<double>(option, value, 0.0, 1.0, "a share from 0 to 1");
        else if (option == "--seed")
            options.seed = parseNumber<std::uint64_t>(option, value, 0, UINT64_MAX,
                                                      "an unsigned 64-bit number");
        else if (option == "--accounts")
            options.accountsFile = value;
        else if (option == "--records")
            options.recordsFile = value;
        else if (option == "--demo-user")
            options.demoUser = value;
        else
            options.demoPassword = value;
    }
    if (options.demoUser.empty())
        throw OptionError("--demo-user: must not be empty");
    return options;
}

std::string SimOptions::usage() {
    return "usage: gateway-sim [options]\n"
           "  --port N            port on 127.0.0.1 (default 8787; 0 picks a free one)\n"
           "  --latency MS        delay before every answer (default 0)\n"
           "  --jitter MS         up to this much more delay, drawn anew for every answer\n"
           "  --disconnect-delay MS  extra delay before /disconnect closes the session\n"
           "  --fail RATE         share of requests answered with HTTP 500 or broken JSON, 0..1\n"
           "  --seed N            seed for --fail and --jitter, for repeatable runs\n"
           "  --accounts FILE     more accounts, one \"username:password\" per line\n"
           "  --records FILE      booking records to store at start (JSON, see the README)\n"
           "  --flood-answer      the host command FLOOD answers just under 16 MiB of line feeds\n"
           "  --demo-user NAME    demo account user (default demo)\n"
           "  --demo-password PW  demo account password (default demo123;\n"
           "                      or set SABLO_SIM_DEMO_PASSWORD)\n";
}
