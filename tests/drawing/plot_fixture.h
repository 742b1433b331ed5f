#pragma once
// Helpers for the plot tests: a model object with real results whose fills a
// test scripts, results filled by hand, a view link that records what the
// frames ask of their view, and dialogs that answer as told.

#include "drawing/plot_document.h"
#include "drawing/plot_frames.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"
#include "framework/ranges.h"
#include "framework/results.h"
#include "framework/workbook_doc.h"
#include "platform/recording_dc.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plottest {

// A model object of the workbook: its fills run the function a test gives
// for each result.
struct Model : YAResultsSource {
    Model(CYAWorkbookDoc& doc, std::string name) : YAResultsSource(std::move(name), &doc) {
        doc.AddChild(this);
    }

    int FillResult(YAResult* result, int) override {
        auto it = fills.find(result);
        if (it != fills.end()) it->second(*result);
        return failFills ? 0 : 1;
    }
    // A real result below the model, refilled whenever the model changes.
    YARealResult* AddReal(const std::string& name) {
        auto* r = new YARealResult(this, name, 1, 0xFFFFFFFFu);
        AddChild(r);
        return r;
    }

    std::map<YAResult*, std::function<void(YAResult&)>> fills;
    bool failFills = false;
};

inline void SetSamples(YARealResult& r, std::unique_ptr<YARange> range,
                       std::initializer_list<double> values) {
    r.range = std::move(range);
    r.samples.dimension(static_cast<int>(values.size()));
    int i = 0;
    for (double v : values) r.samples[i++] = v;
}

inline void SetSamples(YARealResult& r, std::unique_ptr<YARange> range, const std::vector<double>& values) {
    r.range = std::move(range);
    r.samples.dimension(static_cast<int>(values.size()));
    for (int i = 0; i < static_cast<int>(values.size()); ++i) r.samples[i] = values[i];
}

// Results that a test fills by hand, below a model the workbook owns.
struct LooseResults {
    explicit LooseResults(CYAWorkbookDoc& doc) : owner(new Model(doc, "LOOSE")) {}
    YARealResult* Make(const std::string& name, std::uint32_t plotFlags = 3) {
        auto* r = owner->AddReal(name);
        r->plotFlags = plotFlags;
        return r;
    }
    // A valid result over 0 .. n-1 with the samples given.
    YARealResult* Valid(const std::string& name, std::uint32_t plotFlags,
                        const std::vector<double>& samples) {
        YARealResult* r = Make(name, plotFlags);
        SetSamples(
            *r, std::make_unique<YALinearRange>(0.0, samples.size() - 1.0, static_cast<int>(samples.size())),
            samples);
        r->valid = 1;
        return r;
    }
    Model* owner; // owned by the workbook
};

// The view as the frames see it: a recording context mapped 1:1, and
// journals of invalidations, selections and menus.
struct FakeViewLink : WorksheetViewLink {
    void InvalidateLogical(const qw::Rect& rect) override { invalidated.push_back(rect); }
    std::unique_ptr<qw::DeviceContext> CreatePreparedContext() override {
        ++contextsMade;
        return std::make_unique<qw::RecordingContext>();
    }
    void EndSelectionDrag() override { journal.push_back("end drag"); }
    void SelectAnew(DrawObject*) override { journal.push_back("select anew"); }
    void UpdateSelectionHandles() override {}
    void TrackContextMenu(const std::vector<qw::MenuItemDef>& items, qw::Point) override {
        menus.push_back(items);
    }
    void AddClipboardText(const std::string& text) override { clipboard += text; }

    std::vector<qw::Rect> invalidated;
    int contextsMade = 0;
    std::vector<std::string> journal;
    std::vector<std::vector<qw::MenuItemDef>> menus;
    std::string clipboard;
};

struct FakeDialogs : PlotDialogs {
    bool EditAxes(PlotDocument&, AxisSettings& x, AxisSettings& y, AxisSettings* y2) override {
        ++axesShown;
        hadY2 = y2 != nullptr;
        if (edit) edit(x, y);
        return ok;
    }
    bool EditMarkerPosition(double& value, const std::string& units) override {
        shownUnits = units;
        shownValue = value;
        value = typed;
        return ok;
    }
    std::function<void(AxisSettings&, AxisSettings&)> edit;
    bool ok = true;
    int axesShown = 0;
    bool hadY2 = false;
    double typed = 0.0;
    double shownValue = 0.0;
    std::string shownUnits;
};

// Installs dialogs for the life of a test.
struct DialogsScope {
    explicit DialogsScope(PlotDialogs* d) { SetPlotDialogs(d); }
    ~DialogsScope() { SetPlotDialogs(nullptr); }
};

// A workbook whose set-up is done, with one worksheet that a fake view shows.
struct Sheet {
    Sheet() {
        doc.setUpDue = 0;
        worksheet.workbook = &doc;
        worksheet.viewLink = &view;
        options.worksheet = &worksheet;
    }
    CYAWorkbookDoc doc;
    FakeViewLink view;
    CYADoc worksheet;
    YADrawOptions options;
};

// The line segments a recording holds, as (from, to) pairs, polylines taken
// apart into their segments.
inline std::vector<std::pair<qw::Point, qw::Point>> Lines(const qw::RecordingContext& dc) {
    std::vector<std::pair<qw::Point, qw::Point>> out;
    for (const qw::RecordedCall& c : dc.Calls())
        if (c.op == "Line" || c.op == "Polyline")
            for (std::size_t i = 1; i < c.points.size(); ++i) out.emplace_back(c.points[i - 1], c.points[i]);
    return out;
}

} // namespace plottest
