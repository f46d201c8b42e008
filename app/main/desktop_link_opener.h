#pragma once

#include "services/link_opener.h"

// The default link opener: web links through the desktop's browser.
class DesktopLinkOpener : public LinkOpener {
public:
    // Only absolute http and https links: the terminal shows host output, and a
    // link there must not start a local program or open a local file.
    static bool isOpenable(const QUrl& url);

    QCoro::Task<bool> canOpen(QUrl url) override;
    QCoro::Task<bool> open(QUrl url) override;
};
