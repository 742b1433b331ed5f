/*
 * Builds the VCO selector's table. Columns turns the static column specs into ColumnData for mode
 * 1. Fill has the library folder refresh its short-form caches and load the matching VCOs, then
 * wraps each kept short form in its own heap row, numbered in list order. CellTexts formats one
 * row's figures into the 16 cells and scales units for display. Choose maps the row pointer the
 * list hands back to the listed row that owns it. Fill clears any earlier choice, so Choose only
 * means something after the Fill that produced the rows.
 */
#include "pll/vco_selector.h"

#include "platform/numbers.h"
#include "pll/vco_library.h"

#include <cmath>

namespace {

// One column's fixed description: `shown` becomes the column's visible flag and `kind` its sort
// kind.
struct ColumnSpec {
    const char* title;
    const char* tooltip;
    int width;
    bool shown;
    std::uint8_t kind;
};

// Widths in list units; the sort kinds compare text ignoring case or numbers.
const ColumnSpec kVcoColumns[VCOSelectorGuide::kColumnCount] = {
    {"Part #", "Part Number", 50, true, ColumnData::kTextNoCase},
    {"Library", "Library File Name", 50, true, ColumnData::kTextNoCase},
    {"Fmin\n(MHz)", "Minimum Frequency (MHz)", 40, true, ColumnData::kFloat},
    {"Fmax\n(MHz)", "Maximum Frequency (MHz)", 40, true, ColumnData::kFloat},
    {"Kv\n(MHz/V)", "Kv (MHz/Volt)", 30, true, ColumnData::kFloat},
    {"Vmin\n(Volts)", "Min Tuning Voltage (Volts)", 30, true, ColumnData::kFloat},
    {"Vmax\n(Volts)", "Max Tuning Voltage (Volts)", 30, true, ColumnData::kFloat},
    {"PNoise\n(dBc/Hz)", "Phase Noise at 10kHz (dBc/Hz)", 40, true, ColumnData::kFloat},
    {"Pout\n(dBm)", "Output Power (dBm)", 30, true, ColumnData::kFloat},
    {"Ct\n(pF)", "Tuning Line Capacitance (pF)", 30, true, ColumnData::kFloat},
    {"Vcc\n(Volts)", "Supply Voltage", 30, true, ColumnData::kFloat},
    {"Icc\n(mA)", "Supply Current (mA)", 30, false, ColumnData::kFloat},
    {"Pwr 2nd\n(dBm)", "Second Harmonic Level (dBc)", 30, false, ColumnData::kFloat},
    {"F Pull\n(MHz)", "Frequency Pulling (MHz)", 30, false, ColumnData::kFloat},
    {"F Push\n(MHz)", "Frequency Pushing (MHz)", 30, false, ColumnData::kFloat},
    {"Package", "Manufacturer's Package code", 30, false, ColumnData::kTextNoCase},
};

// The Library column's index. Each row records it so that LinkAddress can offer the manufacturer's
// address in that column.
constexpr int kLibraryColumn = 1;

} // namespace

VCOSelectorGuide::VCOSelectorGuide(const PLLContext& requirements) : requirements_(requirements) {}

Vector<ColumnData> VCOSelectorGuide::Columns(int mode) {
    Vector<ColumnData> columns;
    // Any mode other than kModeVCO gets an empty column list.
    if (mode != kModeVCO) return columns;
    columns.dimension(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        const ColumnSpec& s = kVcoColumns[i];
        columns[i].title = s.title;
        columns[i].tooltip = s.tooltip;
        columns[i].width = s.width;
        columns[i].visible = s.shown ? 1 : 0;
        columns[i].sortKind = s.kind;
        // Columns 0 and 1 (part and library) hold text and are left-aligned; every figure column
        // is right-aligned.
        columns[i].format = i < 2 ? ColumnData::kLeft : ColumnData::kRight;
    }
    return columns;
}

std::string VCOSelectorGuide::FormatNumber(double x) {
    // Examples: 2400 gives "2400", 12.345 gives "12" and 0.0456 gives "0.046".
    return std::fabs(x) >= 100.0 ? qw::FormatFixed(x, 0) : qw::FormatGeneral(x, 2);
}

void VCOSelectorGuide::Fill(VCOLibraryFolder& folder, const std::function<void(const std::string&)>& status) {
    listed_.clear();
    chosen_ = nullptr;
    // The caller's status callback is installed only for the search and load, then the folder's
    // previous listener is put back.
    auto previous = folder.status;
    folder.status = status;
    if (status) status("Searching for libraries");
    // The caches are refreshed before loading so that the short forms read reflect the current
    // library files.
    folder.UpdateShortformCaches();
    std::vector<VCOShortform> kept = folder.LoadLibraries(requirements_, optionsMask, checkVoltage);
    folder.status = previous;
    for (VCOShortform& s : kept) {
        // Each row is owned through unique_ptr, so its address stays fixed while listed_ grows.
        // Choose identifies the picked row by that address.
        auto row = std::make_unique<VCOShortform>(std::move(s));
        // rowIndex is the row's position in list order, that is, search order then library order.
        row->rowIndex = static_cast<int>(listed_.size());
        row->manufacturerColumn = -1; // mode 1 shows no manufacturer column
        row->manufacturerShown = 0;
        row->libraryColumn = kLibraryColumn;
        row->next = nullptr;
        listed_.push_back(std::move(row));
    }
}

std::vector<std::string> VCOSelectorGuide::CellTexts(const VCOShortform& s) const {
    std::vector<std::string> cells(kColumnCount);
    auto given = [&](int flag) { return (s.infoFlags & flag) != 0; };
    cells[0] = s.vcoName;
    cells[1] = s.libraryTitle;
    // Frequencies are stored in Hz and shown in MHz; Kv is stored in Hz/V and shown in MHz/V.
    cells[2] = FormatNumber(s.fmin / 1e6);
    cells[3] = FormatNumber(s.fmax / 1e6);
    cells[4] = FormatNumber(s.Kv / 1e6);
    cells[5] = FormatNumber(s.Vmin);
    cells[6] = FormatNumber(s.Vmax);
    if (given(VCOShortform::HasPhaseNoise)) cells[7] = FormatNumber(s.noiseAt10k);
    if (given(VCOShortform::HasPower)) cells[8] = FormatNumber(s.Power);
    // Ct is stored in farads and shown in pF.
    if (given(VCOShortform::HasCt)) cells[9] = FormatNumber(s.Ct * 1e12);
    if (given(VCOShortform::HasVcc)) cells[10] = FormatNumber(s.Vcc);
    // The column says mA; the record holds amperes.
    if (given(VCOShortform::HasIcc)) cells[11] = FormatNumber(s.Icc * 1e3);
    if (given(VCOShortform::HasPwr2nd)) cells[12] = FormatNumber(s.Pwr2nd);
    // Pulling and pushing are stored in Hz and shown in MHz.
    if (given(VCOShortform::HasFPull)) cells[13] = FormatNumber(s.FPull / 1e6);
    if (given(VCOShortform::HasFPush)) cells[14] = FormatNumber(s.FPush / 1e6);
    if (given(VCOShortform::HasPackageCode)) cells[15] = s.packageCode;
    return cells;
}

void VCOSelectorGuide::Choose(const ListCtrlRowExtras* rowData) {
    chosen_ = nullptr;
    // Linear search by address; a pointer that matches no row leaves chosen_ null.
    for (const auto& row : listed_)
        if (row.get() == rowData) chosen_ = row.get();
}
