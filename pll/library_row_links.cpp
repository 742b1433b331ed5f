#include "pll/library_row_links.h"

std::string LibraryRowLinks::GetLinkText(int column) const {
    const std::string* address = LinkAddress(column);
    return address ? "http://" + *address : std::string();
}

int LibraryRowLinks::OpenLink(int column) {
    const std::string* address = LinkAddress(column);
    if (!address) return 0;
    // The handler adds the scheme; the address goes to it as the library wrote it.
    qw::OpenWebAddress(*address);
    return 1;
}
