// Local stand-in for the terminal gateway and the assistant service, for demos and
// end-to-end tests. See the README section "Gateway simulator".
#include "account_list.h"
#include "assistant_rules.h"
#include "gateway_server.h"
#include "host_simulator.h"
#include "records_file.h"
#include "sim_options.h"
#include "travel_date.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

// Runs the simulator from command line to shutdown: options, then accounts, then the host with its
// optional records file, then the assistant and the server. Problems with options, accounts or
// records end the run with status 2 before a port is opened. Status 1 means the server could not
// listen or stopped with an error, and 0 means help was asked for or the server ended normally.
// Error messages go to stderr, which leaves stdout for the usage text and the listening line.
int main(int argc, char** argv) {
    SimOptions options;
    try {
        // getenv gives a null pointer when the variable is unset, and parse() receives it as it
        // is.
        options = SimOptions::parse(std::vector<std::string>(argv + 1, argv + argc),
                                    std::getenv("SABLO_SIM_DEMO_PASSWORD"));
    } catch (const OptionError& error) {
        std::fprintf(stderr, "gateway-sim: %s\n%s", error.what(), SimOptions::usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimOptions::usage().c_str(), stdout);
        return 0;
    }

    AccountList accounts;
    accounts.add(options.demoUser, options.demoPassword);
    if (!options.accountsFile.empty()) {
        try {
            accounts.loadFile(options.accountsFile);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "gateway-sim: %s\n", error.what());
            return 2;
        }
    }

    // One business date for the whole run, so the same entry gives the same display
    // even across midnight.
    const travel_date::Date today = travel_date::today();
    // The account list is moved from here, so the accounts file has to be loaded above this line.
    HostSimulator host(std::move(accounts), today);
    if (!options.recordsFile.empty()) {
        try {
            const std::vector<LoadedRecord> records = readRecordsFile(options.recordsFile, today);
            for (std::size_t i = 0; i < records.size(); ++i) {
                // An empty text means the record was loaded. Otherwise the throw goes to the catch
                // just below, and the first refused record ends the run.
                if (const std::string error = host.load(records[i]); !error.empty())
                    throw std::runtime_error(options.recordsFile + ": record " +
                                             std::to_string(i + 1) + " (" +
                                             records[i].record.locator + "): " + error);
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "gateway-sim: %s\n", error.what());
            return 2;
        }
    }
    AssistantRules assistant(today);
    GatewayServer server(options, host, assistant);

    const int port = server.bind();
    if (port < 0) {
        std::fprintf(stderr, "gateway-sim: cannot listen on 127.0.0.1:%d (port in use?)\n",
                     options.port);
        return 1;
    }
    // This prints the port bind() returned, not the one in the options.
    std::printf("listening on http://127.0.0.1:%d\n", port);
    // serve() keeps control while the server runs, and stdout to a pipe is buffered, so without
    // the flush a script waiting for this line would not see it.
    std::fflush(stdout);
    if (!server.serve()) {
        std::fprintf(stderr, "gateway-sim: server stopped with an error\n");
        return 1;
    }
    return 0;
}
