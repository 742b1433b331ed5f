/*
 * Gives the row link hooks their defaults: no link, empty text, nothing opened. It also keeps one
 * process-wide web address handler, replaced under a mutex and copied out under it, so the handler
 * itself runs unlocked.
 */
#include "framework/list_row_extras.h"

#include <mutex>
#include <utility>

bool ListCtrlRowExtras::IsLinkColumn(int) const {
    return false;
}
std::string ListCtrlRowExtras::GetLinkText(int) const {
    return {};
}
bool ListCtrlRowExtras::HasLink(int) const {
    return false;
}
int ListCtrlRowExtras::OpenLink(int) {
    return 0;
}

namespace qw {

namespace {
std::mutex handlerMutex;
WebAddressHandler& Handler() {
    static WebAddressHandler handler;
    return handler;
}
} // namespace

void SetWebAddressHandler(WebAddressHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    Handler() = std::move(handler);
}

bool OpenWebAddress(const std::string& address) {
    WebAddressHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = Handler();
    }
    // An unset handler or an empty address returns false without calling anything.
    if (!handler || address.empty()) return false;
    return handler(address);
}

} // namespace qw
