#pragma once

#include <QCoroTask>
#include <QUrl>
#include <memory>

// The external link opener (the system browser), registered by the platform
// before the entry point runs; the host may register its own.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
    virtual QCoro::Task<bool> open(QUrl url) = 0;

    static void registerInstance(std::shared_ptr<LinkOpener> opener);
    static LinkOpener* instance(); // null until registered
};
