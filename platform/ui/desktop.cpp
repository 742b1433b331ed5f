/*
 * Sends addresses to the desktop through a replaceable opener: one set with SetDesktopOpener
 * answers instead of QDesktopServices until null is set.
 */
#include "platform/ui/desktop.h"

#include <QDesktopServices>

#include <utility>

namespace qw {
namespace {

std::function<bool(const QUrl&)>& Opener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

bool OpenOnDesktop(const QUrl& url) {
    if (Opener()) return Opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetDesktopOpener(std::function<bool(const QUrl&)> opener) {
    Opener() = std::move(opener);
}

} // namespace qw
