#include "main/app_entry.h"
#include "services/link_opener.h"

namespace {

// Wraps the host plugin's C entry points; only URLs cross the boundary.
class HostLinkOpener : public LinkOpener {
public:
    HostLinkOpener(int (*canOpen)(const char*), int (*open)(const char*))
        : m_canOpen(canOpen), m_open(open) {}

    QCoro::Task<bool> canOpen(QUrl url) override {
        // The encoded bytes live only until this expression ends, so the callback must not keep
        // the pointer after it returns.
        co_return m_canOpen(url.toString(QUrl::FullyEncoded).toUtf8().constData()) != 0;
    }
    QCoro::Task<bool> open(QUrl url) override {
        co_return m_open(url.toString(QUrl::FullyEncoded).toUtf8().constData()) != 0;
    }

private:
    int (*m_canOpen)(const char*);
    int (*m_open)(const char*);
};

} // namespace

extern "C" void sablo_app_register_link_opener(int (*canOpen)(const char*),
                                               int (*open)(const char*)) {
    if (canOpen == nullptr || open == nullptr) {
        return;
    }
    LinkOpener::registerInstance(std::make_shared<HostLinkOpener>(canOpen, open));
}
