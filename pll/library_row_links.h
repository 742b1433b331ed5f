#pragma once
// The link cells of a library summary row (a chip or a VCO): every link
// column stands for one web address of the record, shown with its scheme and
// handed to the browser hook as the library wrote it.

#include "framework/list_row_extras.h"

#include <string>

class LibraryRowLinks : public ListCtrlRowExtras {
public:
    bool IsLinkColumn(int column) const override { return HasLink(column); }
    std::string GetLinkText(int column) const override;
    bool HasLink(int column) const override { return LinkAddress(column) != nullptr; }
    int OpenLink(int column) override;

protected:
    // The address behind a column, without a scheme; null where the column
    // shows no link.
    virtual const std::string* LinkAddress(int column) const = 0;
};
