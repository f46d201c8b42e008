/*
 * Turns HTTP requests into calls on the simulated host and the chat assistant, and their results
 * back into JSON. Each registered route runs inside wrap(), which sleeps for the configured delay,
 * may answer with an injected failure instead, maps exceptions to status codes and logs the note
 * the route returns. Requests that reach no route are answered and logged by the error handler.
 * The HTTP library calls handlers from several threads, so the random engine and the log each have
 * a mutex. bind() has to succeed before serve() is called.
 */
#include "gateway_server.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/socket.h>
#include <thread>

namespace {

// The largest answer a client takes (16 MiB) less a little, made of escaped
// line feeds alone: the most lines one answer can bring.
constexpr std::size_t kFloodBytes = (std::size_t(16) << 20) - 64;

// Spaces and case do not matter, so "fl ood" matches; a tab, a line feed or any further character
// makes the comparison fail.
bool isFlood(const std::string& cmd) {
    std::string word;
    for (const char c : cmd) {
        if (c != ' ')
            word += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return word == "FLOOD";
}

std::string floodBody() {
    const std::string head = R"({"success":true,"text":")";
    const std::string tail = R"(","message":null})";
    // Each feed takes two bytes in the body, a backslash and an "n", and becomes one line feed
    // once decoded. With 24 bytes of head and 17 of tail, (16777152 - 41) / 2 gives 8388555 feeds
    // and a body of 16777151 bytes, one under the limit because of the rounding.
    const std::size_t feeds = (kFloodBytes - head.size() - tail.size()) / 2;
    std::string body;
    // The final size is known, so one allocation serves the millions of appends below.
    body.reserve(head.size() + 2 * feeds + tail.size());
    body += head;
    for (std::size_t i = 0; i < feeds; ++i)
        body += "\\n";
    body += tail;
    return body;
}

using Json = nlohmann::ordered_json;

const char* const kJson = "application/json";

void sendJson(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    // Replace rather than throw on bytes that are not UTF-8: an answer must always go out.
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
}

// Makes a value safe for a one-line log: no control characters, bounded length.
std::string printable(const std::string& text, std::size_t limit = 48) {
    std::string out;
    // The bytes are read as unsigned: as signed chars, those of Chinese text could be negative,
    // fall below 0x20 and all turn into "?".
    for (unsigned char c : text) {
        // Tested before the append, so a text of exactly `limit` bytes stays whole and a longer
        // one gives `limit` bytes plus the dots.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

// Enough of a session id to follow one session through the log, not enough to use it.
std::string sessionTag(const std::string& id) {
    // A host id such as "SIM-1a2b3c4d..." is logged as "SIM-1a2b...": the fixed prefix and four
    // hex digits.
    return printable(id.substr(0, 8)) + (id.size() > 8 ? "..." : "");
}

// Only the command word goes to the log: the rest of an entry may hold personal data,
// glued to the word too ("NM1ZHANG/SAN"). The word is the longest one the host knows
// that the entry starts with.
std::string commandTag(const std::string& cmd) {
    // The first match wins, so a word must stand before any shorter word it starts with: "XEPNR"
    // before "XE", "QTE" before "QT", "AVH" before "AV".
    static const char* const kWords[] = {
        "XEPNR", "FLOOD", "TKTL", "AVH", "QTE", "SSR", "RMK", "PAT", "AV", "DA", "PN", "MD", "PB",
        "IG",    "XE",    "SD",   "NM",  "CT",  "RT",  "QT",  "QS",  "QN", "QD", "I",  "@",  "\\"};
    const std::size_t start = cmd.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return "(empty)";
    std::string word = "?";
    for (const char* known : kWords) {
        const std::size_t length = std::char_traits<char>::length(known);
        // The length test also keeps cmd[start + i] inside the entry in the loop below.
        bool same = cmd.size() - start >= length;
        for (std::size_t i = 0; same && i < length; ++i)
            same = std::toupper(static_cast<unsigned char>(cmd[start + i])) == known[i];
        if (same) {
            word = known;
            break;
        }
    }
    // The length is that of the entry as received, outer blanks included: "NM1ZHANG/SAN" is logged
    // as "NM len=12".
    return word + " len=" + std::to_string(cmd.size());
}

// Thrown while a request is being checked and turned into a 400 by wrap(). It does not derive from
// std::exception, so it needs its own catch clause there.
struct BadRequest {
    std::string message;
};

Json parseObject(const httplib::Request& request) {
    // With exceptions switched off, malformed text comes back as a discarded value, so it meets
    // the same refusal as a valid array or bare number.
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw BadRequest{"BAD REQUEST - BODY IS NOT A JSON OBJECT"};
    return body;
}

// The result refers into `body`, which must outlive it; the routes keep both as locals. A missing
// key, null or a number is refused, but an empty string passes.
const std::string& stringField(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        throw BadRequest{std::string("BAD REQUEST - ") + key + " MUST BE A STRING"};
    return it->get_ref<const std::string&>();
}

std::string clockNow() {
    using namespace std::chrono;
    // Seconds and milliseconds come from this one reading, so they cannot disagree across a second
    // boundary.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03lld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long long>(millis));
    return buffer;
}

} // namespace

// A configured seed makes the random draws repeat from run to run; otherwise the engine starts
// from the random device. The options are copied, but the host and the assistant are held by
// reference and must outlive this object.
GatewayServer::GatewayServer(const SimOptions& options, HostSimulator& host,
                             AssistantRules& assistant)
    : m_options(options), m_host(host), m_assistant(assistant),
      m_random(options.seed ? *options.seed : std::random_device{}()) {
    using namespace std::placeholders;
    m_server.Post("/api/v1/connect", wrap(std::bind(&GatewayServer::connect, this, _1, _2)));
    m_server.Post("/api/v1/command", wrap(std::bind(&GatewayServer::command, this, _1, _2)));
    m_server.Post("/api/v1/disconnect", wrap(std::bind(&GatewayServer::disconnect, this, _1, _2)));
    m_server.Get("/api/v1/ad", wrap(std::bind(&GatewayServer::ad, this, _1, _2)));
    m_server.Post("/api/v1/chat", wrap(std::bind(&GatewayServer::chat, this, _1, _2)));

    // Unknown paths and requests the library refused: answered and logged here,
    // since no route saw them.
    m_server.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& request, httplib::Response& response) {
            // The library calls this handler for a route's own 400 or 500 as well. A body means
            // wrap() has answered and will have logged it, so it is left alone; replacing it would
            // lose the message and log the request twice.
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            const int status = response.status;
            sendJson(response, status, {{"success", false}, {"message", "NOT FOUND"}});
            log(request, status, 0, status == 404 ? "no such route" : "refused");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

// The socket options and the no-delay setting take effect when the socket is created, so both are
// set before binding.
int GatewayServer::bind() {
    // The library's default adds SO_REUSEPORT, which lets a second simulator share the
    // port and take half the requests; a port in use must be an error instead.
    m_server.set_socket_options([](socket_t sock) {
        int yes = 1;
        // Lets a restarted simulator bind its port again while old connections are still in
        // TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An answer goes out as soon as it is written: without this, its last
    // small write waits for the client's delayed acknowledgement (up to 40 ms)
    // on a connection the client keeps open between commands.
    m_server.set_tcp_nodelay(true);
    // Loopback only: the simulator accepts any client that can reach it.
    if (m_options.port == 0)
        return m_server.bind_to_any_port("127.0.0.1");
    // This call reports only success or failure, so the configured port is returned in its place;
    // bind_to_any_port() above gives the port or -1 itself.
    return m_server.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1;
}

// Blocks the calling thread and accepts on the socket that bind() opened.
bool GatewayServer::serve() {
    return m_server.listen_after_bind();
}

httplib::Server::Handler GatewayServer::wrap(Route route) {
    return [this, route](const httplib::Request& request, httplib::Response& response) {
        // Taken before the sleep, so the logged time includes the simulated delay; a steady clock
        // is not disturbed by changes to the system time.
        const auto started = std::chrono::steady_clock::now();
        const int delayMs = m_options.latencyMs + jitter();
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::string note;
        // Decided before the route runs, so an injected failure leaves the host untouched: the
        // command it answers was never carried out.
        if (!injectFailure(response, note)) {
            try {
                note = route(request, response);
            } catch (const BadRequest& bad) {
                sendJson(response, 400, {{"success", false}, {"message", bad.message}});
                note = "bad request";
            } catch (const ChatRequestError& bad) {
                // Chat errors go out under an "error" key, not as the success and message pair of
                // the other routes.
                sendJson(response, 400, {{"error", bad.what()}});
                note = std::string("bad request: ") + bad.what();
            } catch (const std::exception& error) {
                // The exception's text goes to the log only; the client gets a fixed message.
                sendJson(response, 500, {{"success", false}, {"message", "INTERNAL ERROR"}});
                note = printable(error.what());
            }
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        log(request, response.status, elapsed.count(), note);
    };
}

int GatewayServer::jitter() {
    if (m_options.jitterMs <= 0)
        return 0;
    // Each draw changes the engine's state, so handlers on different threads must take turns.
    std::lock_guard lock(m_randomMutex);
    return std::uniform_int_distribution<int>(0, m_options.jitterMs)(m_random);
}

bool GatewayServer::injectFailure(httplib::Response& response, std::string& note) {
    if (m_options.failRate <= 0.0)
        return false;
    bool fail = false;
    bool asServerError = false;
    {
        std::lock_guard lock(m_randomMutex);
        // The draw lies in [0, 1), so a rate of 1.0 fails every request and 0.1 about one in ten.
        fail = std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < m_options.failRate;
        // Drawn whether or not the request fails, so the random sequence advances the same way in
        // both cases.
        asServerError = (m_random() & 1) == 0;
    }
    if (!fail)
        return false;
    if (asServerError) {
        response.status = 500;
        // The body must not be empty, or the error handler would take this 500 for an unanswered
        // request and replace it.
        response.set_content("simulated gateway failure", "text/plain");
        note = "injected failure: HTTP 500";
    } else {
        response.status = 200;
        // The string and the object are never closed, so with status 200 the client notices the
        // failure only when it parses the body.
        response.set_content(R"({"success": true, "text": "TRUNC)", kJson);
        note = "injected failure: malformed JSON";
    }
    return true;
}

void GatewayServer::log(const httplib::Request& request, int status, long long elapsedMs,
                        const std::string& note) {
    // The line is built before the lock is taken and written in one call, so the lock is held
    // briefly and lines from different threads do not mix.
    const std::string line = clockNow() + " " + request.method + " " + printable(request.path) +
                             " " + std::to_string(status) + " " + std::to_string(elapsedMs) + "ms" +
                             (note.empty() ? "" : " " + note) + "\n";
    std::lock_guard lock(m_logMutex);
    std::fputs(line.c_str(), stderr);
}

std::string GatewayServer::connect(const httplib::Request& request, httplib::Response& response) {
    const Json body = parseObject(request);
    const std::string& username = stringField(body, "username");
    const std::string& password = stringField(body, "password");
    const std::string& host = stringField(body, "host");
    const auto port = body.find("port");
    const auto ssl = body.find("ssl");
    // Both 8080.0 and "8080" are refused: the value has to be a JSON integer.
    if (port == body.end() || !port->is_number_integer())
        throw BadRequest{"BAD REQUEST - port MUST BE AN INTEGER"};
    if (ssl == body.end() || !ssl->is_boolean())
        throw BadRequest{"BAD REQUEST - ssl MUST BE A BOOLEAN"};

    // The terminal host named here is only recorded: the simulator is that host.
    std::string note = "user=" + printable(username, 24) + " host=" + printable(host) + ":" +
                       std::to_string(port->get<long long>()) +
                       " ssl=" + (ssl->get<bool>() ? "on" : "off");
    // Reached only after every field has passed its check, so a bad request opens no session. The
    // password stays out of the note.
    const HostSimulator::ConnectResult result = m_host.connect(username, password);
    if (!result.success) {
        // A rejected sign-in is still HTTP 200; the client has to look at "success".
        sendJson(response, 200, {{"success", false}, {"message", result.message}});
        return note + " rejected";
    }
    sendJson(response, 200,
             {{"success", true}, {"session_id", result.sessionId}, {"message", result.message}});
    return note + " session=" + sessionTag(result.sessionId);
}

std::string GatewayServer::command(const httplib::Request& request, httplib::Response& response) {
    const Json body = parseObject(request);
    const std::string& sessionId = stringField(body, "session_id");
    const std::string& cmd = stringField(body, "cmd");
    const HostSimulator::CommandResult result = m_host.command(sessionId, cmd);
    const std::string note = "session=" + sessionTag(sessionId) + " cmd=" + commandTag(cmd);
    if (!result.success) {
        sendJson(response, 200, {{"success", false}, {"message", result.message}});
        return note + " refused";
    }
    // Checked after the host has accepted the command, so a flood also needs an open session; the
    // host's own text is then dropped.
    if (m_options.floodAnswer && isFlood(cmd)) {
        response.set_content(floodBody(), "application/json");
        return note + " flood";
    }
    sendJson(response, 200, {{"success", true}, {"text", result.text}, {"message", nullptr}});
    return note;
}

std::string GatewayServer::disconnect(const httplib::Request& request,
                                      httplib::Response& response) {
    const Json body = parseObject(request);
    const std::string& sessionId = stringField(body, "session_id");
    // A slow sign-off: the session stays open until the answer goes out.
    if (m_options.disconnectDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_options.disconnectDelayMs));
    // The wait above holds no host lock, and until this call a command on the same session still
    // succeeds. Closing a session twice gives false the second time.
    const bool closed = m_host.disconnect(sessionId);
    if (closed)
        sendJson(response, 200, {{"success", true}, {"message", "SIGNED OUT"}});
    else
        sendJson(response, 200, {{"success", false}, {"message", "SESSION NOT FOUND"}});
    return "session=" + sessionTag(sessionId) + (closed ? " closed" : " unknown");
}

// Returns an empty note, which log() leaves off the line.
std::string GatewayServer::ad(const httplib::Request&, httplib::Response& response) {
    sendJson(response, 200,
             {{"content", "*** SABLO 演示主机 *** 数据均为虚构，仅供演示与测试。"
                          "指令速查 [quick reference](https://help.sablo.example/commands)"}});
    return {};
}

std::string GatewayServer::chat(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    // Only the syntax is checked here; a body that parses but is not an object goes on to reply().
    if (body.is_discarded())
        throw ChatRequestError("request body is not JSON");
    const Json reply = m_assistant.reply(body);
    sendJson(response, 200, reply);
    // Each reply must carry a string "type": operator[] on a const object cannot add a missing
    // key. "commands" is optional.
    std::string note = "type=" + reply["type"].get<std::string>();
    if (const auto commands = reply.find("commands"); commands != reply.end())
        note += " commands=" + std::to_string(commands->size());
    return note;
}
