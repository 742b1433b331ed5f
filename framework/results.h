#pragma once
// Named results of computing objects. A results source (a model object, the
// PLL report, the tuning table) is a node of the object tree and a data
// source; each result is a named node below it and a data source of its own,
// linked as a user of its owner, so that the owner fills it when it
// recomputes. Plots and text frames find a result by its dotted path, link
// themselves to it and redraw when it is refilled.

#include "framework/containers.h"
#include "framework/data_flow.h"
#include "framework/object_tree.h"
#include "framework/ranges.h"

#include <cstdint>
#include <memory>
#include <string>

class YAWorkbookDocObject;

class YAResultsSource : public YASymbol, public YADataSource {
public:
    // The symbol has the name and no parent yet; the data source registers
    // with the recalculation manager of the owner's document.
    YAResultsSource(std::string name, YAWorkbookDocObject* owner);
    // The data-source part goes first, then the symbol part with the owned
    // children (among them the declared results).
    ~YAResultsSource() override = default;

    int GetSymbolType() const override { return kResultsSource; }
    int IsResultsSource() const override { return 1; }
};

class YAResult : public YADataSource, public YASymbol {
public:
    // Result types answered by GetResultType.
    enum ResultType { kPlain = 0, kReal = 1, kDualReal = 2, kSample = 3, kString = 4, kFormattedText = 5 };

    // Bits of `plotFlags` that the plots read.
    static constexpr std::uint32_t kTakeXLimits = 0x4;
    static constexpr std::uint32_t kTakeYLimits = 0x8;
    static constexpr std::uint32_t kSegmentMode = 0x40000;
    static constexpr std::uint32_t kOverlayMode = 0x80000;
    static constexpr std::uint32_t kCopyTitle = 0x1000000;
    static constexpr std::uint32_t kFrameHidden = 0x2000000;
    static constexpr std::uint32_t kTraceHidden = 0x4000000;
    static constexpr std::uint32_t kAlwaysFirstData = 0x8000000;

    // Registers with the owner's recalculation manager and takes the owner as
    // its symbol parent without joining the owner's child chain (the owner
    // adds declared results there itself). A non-zero `aspectMask` links the
    // result as a user of its owner (flag value 1), so it is refilled whenever
    // the owner changes one of those aspects; with mask 0 the owner writes the
    // result on its own.
    YAResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask);
    // Deletes the companion chain.
    ~YAResult() override;

    // Refills the result through its owner when `autoFill` is set.
    void Recompute(YARecalcManager* context, int forced) override;
    // Its owner could not compute: the data are no longer valid (their
    // displays show nothing) until the next fill.
    void OnInputFailed() override { valid = 0; }

    virtual int GetResultType() const { return kPlain; }
    virtual int HasData() const { return 0; }
    virtual void SetSample(double value, int index);
    // The x points of the samples, or null.
    virtual YARange* GetRange() const { return nullptr; }
    virtual std::string GetXTitle() const { return {}; }
    virtual std::string GetXUnits() const { return {}; }
    virtual double GetXMin() const { return 0.0; }
    virtual double GetXMax() const { return 0.0; }
    virtual const Vector<double>* GetSamples(int which) const;
    virtual std::string GetYTitle() const { return {}; }
    virtual std::string GetYUnits() const { return {}; }
    virtual double GetYMin() const { return 0.0; }
    virtual double GetYMax() const { return 0.0; }
    virtual double GetValue24() const { return 0.0; }
    virtual int Hook25() { return 0; }
    virtual std::string GetText26(int which) const;

    // Deletes every companion: the first one is detached from the rest of the
    // chain and deleted, then the rest follows.
    void DeleteCompanions();

    int GetSymbolType() const override { return kResult; }
    int IsResult() const override { return 1; }
    // A plain result is a declaration that its owner has not built yet.
    int IsPlaceholder() const override { return 1; }
    YAResult* AsResult() override { return this; }
    int GetResultKind() const override { return kind; }

    YADataSource* ownerSource = nullptr;
    std::uint32_t plotFlags = 3;
    int valid = 0;    // 1 when the last fill succeeded
    int kind = 0;     // the owner's number for the result
    int autoFill = 0; // 1: recomputing asks the owner to fill the result
    std::string title;
    std::string displayName;           // legend text; the result's name when empty
    std::string note;                  // not read by the framework
    YAResult* nextCompanion = nullptr; // owned chain of further curves
    YAResult* linkSource = nullptr;    // for a companion: the result whose data it shows
    int styleCode = 0;                 // 3: the companions are components shown or hidden together
    int y2 = 0;                        // drawn against the second y axis
};

// Samples over a sweep range.
class YARealResult : public YAResult {
public:
    YARealResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask);

    // For every point of `targetRange`, in order, the source's samples
    // interpolated linearly at that x, stored at the point's index of `target`
    // (which the caller dimensions to the target's count; indices beyond it
    // are skipped). Returns 1 when every point was written; 0 when the source
    // has no range or samples, or its samples do not cover its range.
    static int ResampleInto(const YARange& targetRange, const YAResult& source, Vector<double>& target);

    int IsPlaceholder() const override { return 0; }
    int GetResultType() const override { return kReal; }
    int HasData() const override { return samples.size > 0 && valid == 1; }
    // No samples: the result asks its plot for these limits instead, so that
    // an axis the user has not scaled shows the design as it is rather than an
    // earlier run. A pair whose max is not above its min is left to the plot.
    void ShowLimitsWithoutData(double x0, double x1, double y0, double y1);
    // Stores the value at that index of `samples`; an index outside is ignored.
    void SetSample(double value, int index) override;
    // The own range, or the link source's when there is none.
    YARange* GetRange() const override;
    std::string GetXTitle() const override { return xTitle; }
    std::string GetXUnits() const override { return xUnits; }
    double GetXMin() const override { return xMin; }
    double GetXMax() const override { return xMax; }
    const Vector<double>* GetSamples(int which) const override;
    std::string GetYTitle() const override { return yTitle; }
    std::string GetYUnits() const override { return yUnits; }
    double GetYMin() const override { return yMin; }
    double GetYMax() const override { return yMax; }
    double GetValue24() const override { return yResolution; }

    std::unique_ptr<YARange> range;
    Vector<double> samples; // one y value per point of the range
    std::string xTitle;
    std::string yTitle;
    std::string xUnits;
    std::string yUnits;
    double xMin = 0.0; // axis limits a plot takes when the flags ask for them
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
    double yResolution = 0.0; // smallest y step a plot may use
    int auxiliary = 0;        // segment stride or overlay kind
};

// Two curves over one range; only the VCO's "VCOToOutput".
class YADualRealResult : public YAResult {
public:
    explicit YADualRealResult(YAResultsSource* owner);

    int IsPlaceholder() const override { return 0; }
    int GetResultType() const override { return kDualReal; }
    int HasData() const override { return samples.size > 0 && secondSamples.size > 0; }
    YARange* GetRange() const override { return range.get(); }
    const Vector<double>* GetSamples(int) const override { return &samples; }
    std::string GetXTitle() const override { return xTitle; }
    std::string GetYTitle() const override { return yTitle; }
    virtual std::string GetText27() const { return secondText; }

    std::unique_ptr<YARange> range;
    Vector<double> samples;
    Vector<double> secondSamples;
    std::string xTitle;
    std::string yTitle;
    std::string extraText1; // carried, not returned
    std::string extraText2; // carried, not returned
    std::string secondText;
};

// A set of samples appended one by one (statistics of the PLL report).
class YASampleResult : public YARealResult {
public:
    YASampleResult(YAResultsSource* owner, std::string name, int kind);

    int GetResultType() const override { return kSample; }
    int HasData() const override { return storeCount > 0; }
    // Appends the value at the store count; ignored once the store is full.
    void SetSample(double value, int index) override;

    Vector<double> store; // dimensioned by the owner before it appends
    int storeCount = 0;
};

// One text, written by its owner when it recomputes.
class YAStringResult : public YAResult {
public:
    YAStringResult(YAResultsSource* owner, std::string name, int kind, std::uint32_t aspectMask);

    int IsPlaceholder() const override { return 0; }
    int GetResultType() const override { return kString; }
    int HasData() const override { return !text.empty(); }

    std::string text;
};

// A font as a text frame should realise it; heights in worksheet units.
struct YATextFont {
    std::string face;
    int height = 0;
    int weight = 400; // 400 normal, 700 bold
};

// One line of a formatted text.
struct YATextLine {
    std::string text;
    const YATextFont* font = nullptr; // one of the owning result's fonts
    int height = 0;                   // worksheet units
    int gap = 0;                      // space below the line, worksheet units
    int bold = 0;
};

// A small table of formatted lines for a text frame on a worksheet.
class YAFormattedTextResult : public YAResult {
public:
    YAFormattedTextResult(YAResultsSource* owner, std::string name, int kind);

    int IsPlaceholder() const override { return 0; }
    int GetResultType() const override { return kFormattedText; }
    int HasData() const override { return lines.size > 0; }

    // Sets line `index` (the owner dimensions `lines` first; an index outside
    // them is ignored) to the text in the bold or normal 40-unit font, with
    // 5 units plus 40 per row of `gapRows` (fractions allowed, truncated
    // toward zero) left below it.
    void SetBoldLine(const std::string& text, double gapRows, int index);
    void SetLine(const std::string& text, double gapRows, int index);

    Vector<YATextLine> lines;
    YATextFont titleFont{"Arial", 50, 700};
    YATextFont boldFont{"Arial", 40, 700};
    YATextFont normalFont{"Arial", 40, 400};
    int option = 0; // carried, not read by the framework

private:
    void Set(const std::string& text, double gapRows, int index, const YATextFont* font, int bold);
};
