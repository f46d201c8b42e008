/*
 * Runs a scripted HTTP or HTTPS server inside the test process and records what clients send it. A
 * test scripts answers with reply() or handle(); a request then reaches serve() on a server
 * thread, is recorded, looked up by method and path, and answered at once, after a delay or as a
 * stream. Scripts, records and the stop flag are shared between threads under m_mutex. The
 * destructor raises the flag first, so delayed and endless answers give up before the thread is
 * joined. For HTTPS, a generated certificate goes both to the constructor and to
 * trustCertificate().
 */
#include "support/test_gateway_server.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The free function is a template argument, so the deleter holds no state. It must return void,
// which is why BioPtr uses BIO_free_all and not BIO_free, which returns int.
template <typename T, void (*Free)(T*)> struct OpenSslDeleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;

// The data pointer leads into the BIO's own memory, so the bytes are copied out before the caller
// frees the BIO.
QByteArray bioContents(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Issuer and subject in the context are both `cert`, as befits a self-signed certificate. The
// "hash" key identifier is computed from the subject's public key, so the key must be set before
// this is called.
void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("cannot build certificate extension");
    // X509_add_ext appends a copy (-1 means at the end), so the extension built here is still ours
    // to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The BIO only reads from the bytes of `pem` and does not copy them, so `pem` must outlive it.
// Unreadable input gives a null pointer, which the HTTPS constructor checks.
KeyPtr readKey(const QByteArray& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

CertPtr readCertificate(const QByteArray& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

} // namespace

// Entries are searched in stored order. An absent header and one with an empty value both give an
// empty result; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    return headerCount(name) > 0;
}

// Repeated headers are separate entries in the list, so a header sent twice counts as 2.
int RecordedRequest::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

TestCertificate TestCertificate::generate() {
    // EC keys keep generation fast enough to make a fresh certificate per test.
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert)
        throw std::runtime_error("cannot create test key");

    // The version field counts from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert.get(), 2);
    // A random serial: certificates with equal issuer and serial confuse trust stores.
    unsigned char serial[8];
    RAND_bytes(serial, sizeof(serial));
    // The bytes are read with the highest first. Clearing the top bit, for example 0xff to 0x7f,
    // keeps the encoded integer within eight bytes, as no leading zero is needed to mark it
    // positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof(serial), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    // Valid from an hour ago, so a small clock difference does not make it "not yet valid", until
    // seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());

    // This is the certificate's own name object, so the entries added below change the certificate
    // directly. Issuer and subject must be equal for a self-signed certificate, hence the copy
    // afterwards.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Sablo tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    // Self-signed and used as its own trust anchor, so it is marked as a CA.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    // Clients that connect by address compare it with the IP entry here, and rootUrl() uses this
    // same address.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");

    // Signing comes last because the signature covers the fields and extensions set above; a later
    // change would invalidate it.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign test certificate");

    TestCertificate result;
    BioPtr certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    result.certificatePem = bioContents(certBio.get());
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase: the key is written in plain PEM, so readKey() can load it
    // without a prompt.
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    result.privateKeyPem = bioContents(keyBio.get());
    return result;
}

TestGatewayServer::TestGatewayServer() : m_server(std::make_unique<httplib::Server>()) {
    start();
}

// m_server stays null until the PEM data has been parsed. A failure throws before start() has
// launched a thread, so there is nothing to join.
TestGatewayServer::TestGatewayServer(const TestCertificate& certificate) : m_https(true) {
    CertPtr cert = readCertificate(certificate.certificatePem);
    KeyPtr key = readKey(certificate.privateKeyPem);
    if (!cert || !key)
        throw std::runtime_error("unreadable test certificate");
    // The SSL context takes its own references; ours are freed on return.
    m_server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    start();
}

TestGatewayServer::~TestGatewayServer() {
    {
        // The flag is set under the mutex that waitFor() holds while it checks it, so a waiting
        // thread cannot miss the wake-up. Without flag and notification the join below would last
        // until the scripted delays had run out.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TestGatewayServer::start() {
    if (!m_server->is_valid())
        throw std::runtime_error("test server could not be set up");
    // One request per connection: an idle keep-alive connection would hold up
    // the server's shutdown for seconds.
    m_server->set_keep_alive_max_count(1);
    // One catch-all handler serves the routes below, so httplib does no path matching of its own
    // and unscripted paths are recorded as well.
    auto serveAll = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    m_server->Get(".*", serveAll);
    m_server->Post(".*", serveAll);
    m_server->Put(".*", serveAll);
    m_server->Delete(".*", serveAll);
    m_server->Patch(".*", serveAll);
    m_server->Options(".*", serveAll);
    // Binding happens here and not in the thread, so the port is known and a failure can be thrown
    // to the caller.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("test server could not bind 127.0.0.1");
    // Shared with the thread, which may write it long after start() has returned and its local
    // variables are gone.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([server = m_server.get(), ended] {
        server->listen_after_bind();
        *ended = true;
    });
    // A stop() before the accept loop has begun is lost and the loop would then
    // run forever, so the constructor returns only once the server runs.
    while (!m_server->is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended)
        throw std::runtime_error("test server stopped at start");
    // stop() is a no-op until the loop runs; a fixture torn down at once would hang.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestGatewayServer::serve(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = QByteArray::fromStdString(request.method);
    recorded.path = QByteArray::fromStdString(request.path);
    for (const auto& [key, value] : request.headers)
        recorded.headers.append({QByteArray::fromStdString(key), QByteArray::fromStdString(value)});
    recorded.body = QByteArray::fromStdString(request.body);

    Handler handler;
    {
        // The request is recorded before its handler runs, so a handler that calls requests()
        // finds its own request there. The handler is copied and called after the lock is
        // released; it can thus use this server's methods without a deadlock, and a slow one does
        // not hold up other requests.
        std::lock_guard lock(m_mutex);
        m_requests.append(recorded);
        auto it = m_handlers.find({recorded.method, recorded.path});
        if (it != m_handlers.end())
            handler = it->second;
    }

    ScriptedReply reply;
    if (handler) {
        reply = handler(recorded);
    } else {
        reply.status = 404;
        reply.contentType = "text/plain";
        reply.body = "not scripted";
    }

    // The wait comes after the handler and without the lock held by serve(), so other requests go
    // on meanwhile.
    waitFor(reply.delay);
    response.status = reply.status;
    // Any count but 1 is streamed: kEndless without an end, and 0 as an empty body.
    if (reply.repeat != 1) {
        streamRepeated(reply, response);
    } else if (reply.contentType.isEmpty() && reply.body.isEmpty()) {
        // Nothing to name: the library sends no Content-Type for an empty body.
    } else if (reply.contentType.isEmpty()) {
        // The library names text/plain for plain bodies; a provided body with an
        // empty type is the nearest it comes to "no media type".
        auto body = std::make_shared<std::string>(reply.body.toStdString());
        // The provider runs after serve() has returned, so it shares ownership of the body instead
        // of pointing into `reply`.
        response.set_content_provider(
            body->size(), "", [body](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, length);
            });
    } else
        response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

// httplib calls the provider again and again after this method has returned. Body and counter are
// therefore held by shared pointers, and copies of the lambda count together.
void TestGatewayServer::streamRepeated(const ScriptedReply& reply, httplib::Response& response) {
    auto body = std::make_shared<std::string>(reply.body.toStdString());
    const qint64 repeat = reply.repeat;
    const std::string contentType = reply.contentType.toStdString();
    // Each call sends one copy; the sink refuses once the client has gone.
    auto sent = std::make_shared<qint64>(0);
    auto sendOne = [this, body, repeat, sent](httplib::DataSink& sink) {
        if (stopping())
            return false;
        // With repeat 2 in chunked mode, two calls write the body and the third ends the stream.
        if (repeat != ScriptedReply::kEndless && *sent >= repeat) {
            sink.done();
            return true;
        }
        ++*sent;
        return sink.write(body->data(), body->size());
    };
    // With a declared length httplib stops calling once that many bytes are out: 3 bytes sent 4
    // times declare 12 and take four calls. The offered offset and length can be ignored because
    // the copies go out in sequence.
    if (reply.declareLength && repeat != ScriptedReply::kEndless) {
        response.set_content_provider(
            body->size() * static_cast<size_t>(repeat), contentType,
            [sendOne](size_t, size_t, httplib::DataSink& sink) { return sendOne(sink); });
    } else {
        response.set_chunked_content_provider(
            contentType, [sendOne](size_t, httplib::DataSink& sink) { return sendOne(sink); });
    }
}

bool TestGatewayServer::stopping() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

void TestGatewayServer::waitFor(std::chrono::milliseconds delay) {
    if (delay.count() <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The predicate covers a stop that came before the wait as well as spurious wake-ups.
    m_stopped.wait_for(lock, delay, [this] { return m_stopping; });
}

void TestGatewayServer::reply(const QByteArray& method, const QByteArray& path,
                              ScriptedReply reply) {
    // The handler keeps its own copy of the reply and returns it for each matching request.
    handle(method, path, [reply](const RecordedRequest&) { return reply; });
}

void TestGatewayServer::handle(const QByteArray& method, const QByteArray& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    // The method is upper-cased to match what clients send, so "get" works too. The path must
    // match exactly, including its case.
    m_handlers[{method.toUpper(), path}] = std::move(handler);
}

QString TestGatewayServer::rootUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QString TestGatewayServer::baseUrl() const {
    return rootUrl() + QStringLiteral("/api/v1");
}

QList<RecordedRequest> TestGatewayServer::requests() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can go through it while new requests arrive.
    return m_requests;
}

int TestGatewayServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

RecordedRequest TestGatewayServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.constLast();
}

void TestGatewayServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

int TestGatewayServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back. The socket
    // never listens.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    if (port == 0)
        throw std::runtime_error("cannot find a free port");
    return port;
}

void TestGatewayServer::trustCertificate(const QByteArray& certificatePem) {
    // Starts from the current default, so authorities added earlier stay trusted.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(certificatePem, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace testsupport
