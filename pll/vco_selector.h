#pragma once
// The VCO selector guide without its window: it refreshes the VCO libraries'
// short-form caches, reads every library in search order, keeps the VCOs that
// can serve the design's band, and describes the table the dialog shows (its
// columns and each row's cells). The dialog lists the kept short forms with
// each row carrying its own short form, so the VCO the user picks is the one
// of the picked row however the table was sorted.

#include "framework/containers.h"
#include "framework/report_list.h"
#include "pll/pll_context.h"
#include "pll/vco_shortform.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VCOLibraryFolder;

// The tab-separated text rows of the general selector dialog: the first field
// is the item's text, the others fill the columns that follow.
struct SelectorGuideRows {
    Vector<ColumnData> columns;
    std::vector<std::string> rows;
    int chosenRow = -1; // before showing: the row to preselect; after OK: the picked row or -1
};

class VCOSelectorGuide {
public:
    // The table's layouts.
    static constexpr int kModeVCO = 1;
    // Bits of the options mask (a short form's options word must share one).
    static constexpr int kMaskVCO = 1;
    static constexpr int kHelpId = 20723;
    static constexpr int kColumnCount = 16;
    static constexpr const char* kInstructions =
        "Click on column headers to sort by column\nDouble click on links to access online data\n"
        "Click on row to select device";

    // `requirements` stay the caller's and must outlive the guide.
    explicit VCOSelectorGuide(const PLLContext& requirements);

    // The columns of a mode (mode 1: the 16 VCO columns).
    static Vector<ColumnData> Columns(int mode);
    // "%.0f" from a magnitude of 100 up, "%.2g" below; C locale.
    static std::string FormatNumber(double x);

    // Refreshes the caches of `folder` and lists the VCOs that match, in
    // search order then library order. `status` hears the progress lines.
    void Fill(VCOLibraryFolder& folder, const std::function<void(const std::string&)>& status = {});
    // The cells of one listed row for the columns of the current mode; a
    // figure whose info flag is missing leaves its cell empty.
    std::vector<std::string> CellTexts(const VCOShortform& row) const;

    int Count() const { return static_cast<int>(listed_.size()); }
    VCOShortform* Row(int i) const { return listed_[static_cast<std::size_t>(i)].get(); }
    // The choice: the short form the picked row carries (null for none).
    // A pointer that is not one of the listed rows chooses nothing.
    void Choose(const ListCtrlRowExtras* rowData);
    const VCOShortform* Chosen() const { return chosen_; }

    int mode = kModeVCO;
    int optionsMask = kMaskVCO;
    bool checkVoltage = false;
    std::string title = "Choose VCO";
    int helpId = kHelpId;

private:
    const PLLContext& requirements_;
    std::vector<std::unique_ptr<VCOShortform>> listed_;
    VCOShortform* chosen_ = nullptr;
};
