#pragma once
// Row objects of the report list control. A row whose item data is one of
// these can make its cells act as links: the list asks the row, column by
// column, whether a cell is a link, what address it shows, and asks the row to
// open it on a double click. Summary records of chips and VCOs derive from it.

#include <functional>
#include <string>

class ListCtrlRowExtras {
public:
    ListCtrlRowExtras() = default;
    ListCtrlRowExtras(const ListCtrlRowExtras&) = default;
    ListCtrlRowExtras& operator=(const ListCtrlRowExtras&) = default;
    virtual ~ListCtrlRowExtras() = default;

    // Whether the list shows the cell's link text while the mouse is over it.
    virtual bool IsLinkColumn(int column) const;
    // The address that the cell links to, as shown to the user; empty for none.
    virtual std::string GetLinkText(int column) const;
    // Whether the cell is drawn and treated as a link.
    virtual bool HasLink(int column) const;
    // Opens the cell's link; non-zero when the request was handled.
    virtual int OpenLink(int column);

    // Free for the list that shows the row; -1 until it sets it.
    int rowTag = -1;
};

namespace qw {

// Opening a web address is the application's business (it owns the browser
// hand-off); model code asks through this hook. The address is passed as the
// library wrote it, without a scheme; the handler adds "http://" and must open
// it as a web address only, never through a command line. Returns whether the
// address was handed on. Without a handler nothing is opened.
using WebAddressHandler = std::function<bool(const std::string& address)>;
void SetWebAddressHandler(WebAddressHandler handler);
bool OpenWebAddress(const std::string& address);

} // namespace qw
