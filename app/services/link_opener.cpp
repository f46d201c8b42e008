#include "services/link_opener.h"

namespace {

std::shared_ptr<LinkOpener>& registered() {
    static std::shared_ptr<LinkOpener> opener;
    return opener;
}

} // namespace

void LinkOpener::registerInstance(std::shared_ptr<LinkOpener> opener) {
    registered() = std::move(opener);
}

LinkOpener* LinkOpener::instance() {
    return registered().get();
}
