/*
 * Builds results under their results source and refills them. When the recalculation calls
 * Recompute on a result with autoFill set, the owner's FillResult writes the data through
 * SetSample or SetLine, and valid records whether that worked. A real result keeps samples over a
 * range, and ResampleInto maps them onto another range. A formatted text result keeps lines that
 * point at its own fonts. The first result owns its chain of companions through nextCompanion and
 * deletes it in its destructor.
 */
#include "framework/results.h"

#include <cmath>
#include <utility>

YAResultsSource::YAResultsSource(std::string name, YAWorkbookDocObject* owner)
    : YASymbol(std::move(name)), YADataSource(owner) {}

// ---------------------------------------------------------------------------

YAResult::YAResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask)
    : YADataSource(static_cast<YADataSource*>(owner)), YASymbol(std::move(name)), ownerSource(owner),
      kind(kind) {
    parent = owner;
    if (aspectMask != 0) YADataLink::Connect(this, owner, aspectMask, 1);
}

YAResult::~YAResult() {
    DeleteCompanions();
}

// The head is cleared first. Each companion's own link is also cleared before it is deleted, so
// that companion's destructor finds an empty chain. This frees the chain in a loop rather than by
// nested recursive deletes.
void YAResult::DeleteCompanions() {
    YAResult* companion = nextCompanion;
    nextCompanion = nullptr;
    while (companion) {
        YAResult* rest = companion->nextCompanion;
        companion->nextCompanion = nullptr;
        delete companion;
        companion = rest;
    }
}

void YAResult::Recompute(YARecalcManager*, int) {
    if (autoFill != 1) return;
    // While FillResult runs, the result reads as not valid; only a non-zero return sets it back to
    // 1.
    valid = 0;
    valid = ownerSource->FillResult(this, 1) != 0 ? 1 : 0;
}

// A plain result holds no samples, so the value is dropped.
void YAResult::SetSample(double, int) {}

const Vector<double>* YAResult::GetSamples(int) const {
    return nullptr;
}

std::string YAResult::GetText26(int) const {
    return {};
}

// ---------------------------------------------------------------------------

YARealResult::YARealResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask)
    : YAResult(owner, std::move(name), kind, aspectMask) {
    // Real results are filled by their owner when they recompute; the base default is 0.
    autoFill = 1;
}

void YARealResult::ShowLimitsWithoutData(double x0, double x1, double y0, double y1) {
    // With the samples cleared, HasData reports false. For example, x 0..10 with y 5..5 sets only
    // kTakeXLimits, because the y pair is not ascending.
    samples.Clear();
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
    if (xMax > xMin) plotFlags |= kTakeXLimits;
    if (yMax > yMin) plotFlags |= kTakeYLimits;
}

void YARealResult::SetSample(double value, int index) {
    if (index >= 0 && index < samples.size) samples[index] = value;
}

YARange* YARealResult::GetRange() const {
    if (range) return range.get();
    // A companion without its own range shares the range of the result it shows.
    return linkSource ? linkSource->GetRange() : nullptr;
}

const Vector<double>* YARealResult::GetSamples(int) const {
    return &samples;
}

int YARealResult::ResampleInto(const YARange& targetRange, const YAResult& source, Vector<double>& target) {
    const YARange* sourceRange = source.GetRange();
    const Vector<double>* s = source.GetSamples(0);
    if (!sourceRange || !s || s->size == 0) return 0;
    int complete = 1;
    // Locate moves index along the source; the code treats t as the weight between samples index
    // and index + 1.
    int index = 0; // a search hint for vector ranges: the target points ascend
    YARangeState point;
    for (targetRange.FirstPoint(point); point.more; targetRange.NextPoint(point)) {
        double x = point.x;
        const double t = sourceRange->Locate(x, index);
        const bool inside = point.index >= 0 && point.index < target.size && index >= 0 && index < s->size;
        if (inside && index + 1 < s->size) {
            // For example, t = 0.25 between samples 2 and 6 gives 0.75 * 2 + 0.25 * 6 = 3.
            target[point.index] = (1 - t) * (*s)[index] + t * (*s)[index + 1];
        } else if (inside && t == 0.0) {
            target[point.index] = (*s)[index]; // a one-point source
        } else {
            // A point outside the target or the source leaves its slot untouched and marks the
            // fill incomplete.
            complete = 0;
        }
    }
    return complete;
}

// ---------------------------------------------------------------------------

YADualRealResult::YADualRealResult(YAResultsSource* owner) : YAResult(owner, "VCOToOutput", 1, 0xFFFFFFFFu) {}

// ---------------------------------------------------------------------------

YASampleResult::YASampleResult(YAResultsSource* owner, std::string name, int kind)
    : YARealResult(owner, std::move(name), kind, 0xFFFFFFFFu) {}

void YASampleResult::SetSample(double value, int) {
    // The index argument is ignored: values go in order of arrival, and a negative count or a full
    // store drops them.
    if (storeCount < 0 || storeCount >= store.size) return;
    store[storeCount++] = value;
}

// ---------------------------------------------------------------------------

YAStringResult::YAStringResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask)
    : YAResult(owner, std::move(name), kind, aspectMask) {}

// ---------------------------------------------------------------------------

YAFormattedTextResult::YAFormattedTextResult(YAResultsSource* owner, std::string name, int kind)
    : YAResult(owner, std::move(name), kind, 0xFFFFFFFFu) {
    autoFill = 1;
}

void YAFormattedTextResult::SetBoldLine(const std::string& text, double gapRows, int index) {
    Set(text, gapRows, index, &boldFont, 1);
}

void YAFormattedTextResult::SetLine(const std::string& text, double gapRows, int index) {
    Set(text, gapRows, index, &normalFont, 0);
}

void YAFormattedTextResult::Set(const std::string& text, double gapRows, int index, const YATextFont* font,
                                int bold) {
    if (index < 0 || index >= lines.size) return;
    // 40 units per row, truncated toward zero; a wild value is held to a
    // sane span instead of overflowing the integer.
    double rows = std::isfinite(gapRows) ? gapRows : 0.0;
    // NaN or infinity counts as no gap. The clamp keeps rows * -40 within about 4e7, which fits in
    // an int.
    rows = std::fmax(-1e6, std::fmin(1e6, rows));
    YATextLine& line = lines[index];
    line.text = text;
    line.height = 40;
    // For example, gapRows 1.5 gives trunc(-60) = -60, so gap = 65. gapRows -0.01 gives trunc(0.4)
    // = 0, so gap = 5.
    line.gap = 5 - static_cast<int>(std::trunc(rows * -40));
    line.font = font;
    line.bold = bold;
}
