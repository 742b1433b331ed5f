#pragma once
// Hands web addresses and folders to the desktop: the user's browser, the
// file manager. What the desktop answers depends on the machine, so tests
// put their own answer in its place.

#include <QUrl>

#include <functional>

namespace qw {

// Opens the address with the desktop's program for it; false when the
// desktop has no such program or could not start it.
bool OpenOnDesktop(const QUrl& url);

// Replaces how addresses reach the desktop; null restores the desktop.
void SetDesktopOpener(std::function<bool(const QUrl&)> opener);

} // namespace qw
