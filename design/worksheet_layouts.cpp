/*
 * Builds the standard worksheets of a design document. Each Build function adds one named sheet
 * through a SheetBuilder, which sets the shared drawing options and places plots, formatted texts
 * and schematics bound to result names at fixed logical rectangles. Logical y runs downward as
 * negative numbers, so {0, -700, 800, -1200} lies below {0, 0, 800, -700}. Some builders keep raw
 * pointers on the document to schematics they add, while the sheet holds the objects themselves.
 */
#include "design/worksheet_layouts.h"

#include "design/design_document.h"
#include "drawing/design_schematic.h"
#include "drawing/plot_frames.h"
#include "drawing/schematic_frame.h"
#include "drawing/view.h"
#include "drawing/worksheet.h"

#include <initializer_list>
#include <memory>

namespace {

// One builder's page: the drawing options every object of it takes (pen 1,
// black, solid, black text, text anchored left at the bottom, dot radius 3).
struct SheetBuilder {
    // When AddSheet gives null or something other than a CYADoc, `sheet` stays null and the
    // options are left unset; every Build function checks `b.sheet` and returns before adding
    // anything.
    SheetBuilder(QuenwickDoc& doc, const char* name, bool receiverOnly) : doc(doc) {
        sheet = dynamic_cast<CYADoc*>(doc.AddSheet(name));
        if (!sheet) return;
        // The receiver-only mark goes on the document's current sheet info, and only when that
        // info exists.
        if (receiverOnly && doc.currentSheetInfo) doc.currentSheetInfo->receiverOnly = 1;
        options.penWidth = 1;
        options.lineColour = qw::kBlack;
        options.lineStyle = qw::PenSolid;
        options.textColour = qw::kBlack;
        options.textFlags = 33;
        options.dotRadius = 3;
        options.worksheet = sheet;
        options.workbook = nullptr;
    }
    // Runs when a Build function's builder leaves scope, after all its objects were added. It
    // repaints the whole page, using a negative height to match the sheet's downward y. With no
    // sheet it does nothing.
    ~SheetBuilder() {
        if (sheet && sheet->view)
            sheet->view->InvalidateLogical({0, 0, sheet->pageWidth, -sheet->pageHeight});
    }
    // The rectangle is set before ownership moves into the sheet. The returned raw pointer refers
    // to the object the sheet now holds.
    template <class T>
    T* Add(std::unique_ptr<T> object, qw::Rect r) {
        object->SetRect(r);
        T* raw = object.get();
        sheet->Add(std::move(object));
        return raw;
    }
    void Plot(const char* result, const char* title, int helpId, qw::Rect r) {
        Add(std::make_unique<PlotDocContext>(options, result, title, helpId), r);
    }
    // `tabCount` is the number of stops given. For example, {0, 400} sets two stops, and no list
    // leaves the count at zero.
    PlotFormattedText* Text(const char* result, qw::Rect r, std::initializer_list<std::int32_t> tabs = {}) {
        auto* t = Add(std::make_unique<PlotFormattedText>(options, result), r);
        t->tabCount = static_cast<std::int32_t>(tabs.size());
        int i = 0;
        for (std::int32_t stop : tabs) t->tabStops[i++] = stop;
        return t;
    }
    PlotSchematic* Schematic(const char* result, qw::Rect r) {
        return Add(std::make_unique<PlotSchematic>(options, result), r);
    }

    QuenwickDoc& doc;
    CYADoc* sheet = nullptr;
    YADrawOptions options;
};

} // namespace

// The names run in the order in which BuildStandardWorksheets adds the sheets.
const std::vector<std::string>& StandardWorksheetNames() {
    static const std::vector<std::string> names = {"Schematic", "Link", "PLL",     "Tx Spec",
                                                   "Packet",    "Sync", "Pwr Cons"};
    return names;
}

// These are the three sheets whose builders pass `receiverOnly` as true.
bool IsReceiverOnlySheet(const std::string& name) {
    return name == "Link" || name == "Packet" || name == "Sync";
}

void BuildSchematicSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Schematic", false);
    if (!b.sheet) return;
    // The sheet takes the design schematic over once; building the sheet
    // again finds it gone and adds nothing.
    if (doc.ownsSchematic && doc.schematic) {
        b.sheet->Add(std::move(doc.schematic));
        doc.ownsSchematic = false;
    }
}

void BuildLinkSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Link", true);
    if (!b.sheet) return;
    // The document keeps this pointer to the link schematic, and the sheet owns the object.
    doc.linkSchematic = b.Schematic("RADIO_LINK.LinkSchematic", {0, 0, 2000, -700});
    b.Text("RADIO_LINK.LinkCalc", {50, -700, 800, -1200}, {0, 400});
    b.Text("RADIO_LINK.LinkComments", {850, -700, 1700, -1200});
}

void BuildPllSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "PLL", false);
    if (!b.sheet) return;
    b.Plot("FREQ_DOMAIN.LoopGain", "Open Loop Gain and Phase", 20717, {0, 0, 1000, -600});
    b.Plot("FREQ_DOMAIN.OutputPhaseNoise", "Output Phase Noise", 20706, {0, -600, 1100, -1300});
    b.Plot("TIME_DOMAIN.TransientResponse", "Frequency", 20709, {1100, 0, 1900, -600});
    b.Plot("TIME_DOMAIN.FrequencyError", "|Freq Error|", 20710, {1100, -600, 1900, -1300});
}

void BuildTxSpecSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Tx Spec", false);
    if (!b.sheet) return;
    b.Plot("SPEC_ANALYSER.Spectrum", "Spectrum Analyzer", 20720, {0, 0, 800, -700});
    b.Text("SPEC_ANALYSER.TextResults", {50, -700, 850, -1100});
    // The configuration diagram spans the page's bottom band, below both the spectrum and its text
    // results.
    doc.configDiagram = b.Schematic("SPEC_ANALYSER.ConfigDiag", {0, -1100, 1150, -1700});
    // The eye and the three burst plots share the right-hand column; the
    // analyser's signal mode decides which of them carry data.
    b.Plot("SPEC_ANALYSER.TxDataEye", "Modulation Domain Analyzer", 20721, {900, 0, 1600, -700});
    // The three burst plots stack in 400-unit rows from 0 down to -1200, overlapping the eye
    // plot's rectangle.
    b.Plot("SPEC_ANALYSER.BurstAmp", "Transmitter Amplitude", 20720, {900, 0, 1950, -400});
    b.Plot("SPEC_ANALYSER.BurstRamp", "Tx Ramp Amp Detail", 20720, {900, -400, 1950, -800});
    b.Plot("SPEC_ANALYSER.BurstFreq", "Tx Ramp Freq Detail", 20720, {900, -800, 1950, -1200});
}

void BuildPacketSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Packet", true);
    if (!b.sheet) return;
    doc.packetSchematic = b.Schematic("PACKET_FORMAT.Schematic", {0, 0, 1400, -400});
    b.Text("PACKET_FORMAT.ErrorAnalysis", {50, -400, 1500, -700});
}

void BuildSyncSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Sync", true);
    if (!b.sheet) return;
    b.Plot("SYNC.AutoCorrelation", "AutoCorrelation", 20718, {0, -50, 800, -750});
    b.Plot("SYNC.ProbabilityMiss", "Probability of Sync Miss", 20719, {850, -50, 1850, -750});
    b.Text("SYNC.ProbResults", {850, -750, 1850, -1000});
}

void BuildPowerSheet(QuenwickDoc& doc) {
    SheetBuilder b(doc, "Pwr Cons", false);
    if (!b.sheet) return;
    // The power schematic starts 100 units in, and its results text below it has four tab stops
    // for its columns.
    doc.powerSchematic = b.Schematic("POWER_CONS.Schematic", {100, 0, 1800, -700});
    b.Text("POWER_CONS.Results", {50, -700, 1500, -1200}, {0, 400, 600, 800});
    b.Text("POWER_CONS.Notes", {50, -1200, 1500, -1400});
}

// Each builder adds its sheet even when one of the earlier builders found no sheet.
void BuildStandardWorksheets(QuenwickDoc& doc) {
    BuildSchematicSheet(doc);
    BuildLinkSheet(doc);
    BuildPllSheet(doc);
    BuildTxSpecSheet(doc);
    BuildPacketSheet(doc);
    BuildSyncSheet(doc);
    BuildPowerSheet(doc);
}
