#pragma once
// The spectrum analyser's library data: preset measurements and limit masks,
// both library objects with fixed fields. A mask turns its table into the limit
// line that the analyser draws over its spectrum: a path of triples
// (x, level arriving at x, level leaving x), x being a frequency on the
// analyser's axis in Hz (for carrier-relative masks the offset from the
// carrier) and levels in the analyser's level unit.

#include "elements/library_object.h"
#include "elements/template_library.h"

#include <string>
#include <vector>

class YARange;
class YARealResult;

class LibSpecAnMask : public LibraryObject {
public:
    // Option bits of "options".
    static constexpr int kBoundaryRuleMask = 0x3; // how type 3 treats a shared segment boundary
    static constexpr int kFieldStrength = 0x8;    // a field-strength mask for one measuring distance

    explicit LibSpecAnMask(std::string name = "SpectrumAnalyserMask");
    ~LibSpecAnMask() override;

    // Takes the mask type and options, and refuses tables that do not fit
    // their type (too short, unordered, degenerate segments, values that are
    // not finite): such a mask gets type 0, draws nothing, and its load fails.
    void AfterParse(std::string& errors) override;
    // False, with `message` set, when this is a field-strength mask for another
    // measuring distance (metres; within 0.01 m counts as equal).
    bool CheckDistance(std::string& message, double distance) const;
    // Builds the limit line over the span of `range` (null: the result's own
    // range; neither: nothing happens) into `result`.
    void BuildLimitLine(const YARange* range, YARealResult* result) const;

    // The builders of the limit line by mask type, over the span start..stop;
    // they append triples to `out` and return false when there is no line.
    bool BuildTableLimitLine(double start, double stop, std::vector<double>& out) const;
    bool BuildBandLimitLine(double start, double stop, std::vector<double>& out) const;
    bool BuildTrapezoidLimitLine(double start, double stop, std::vector<double>& out) const;
    bool BuildMirroredLimitLine(double start, double stop, std::vector<double>& out) const;
    // The level of the type-3 table at offset x; `rule` (0..3) decides at a
    // boundary shared by two segments: mean, larger, smaller or interpolated.
    bool LookupBandLevel(double x, int rule, double& level) const;

    LibDouble data{"data"};
    LibDouble level{"level"};
    LibDouble param{"param"};
    LibDouble type{"type"};
    LibString description{"description"};
    LibDouble options{"options"};
    LibDouble distance{"distance"};

    int maskType = 0;
    int optionBits = 0;
    double carrierFrequency = -1.0; // Hz, set by the analyser
    double referenceLevel = 0.0;    // the transmitted level relative limits refer to

private:
    bool CheckTable(std::string& problem) const;
};

// One preset measurement of the analyser.
class LibSpecAnMeas : public LibraryObject {
public:
    LibSpecAnMeas();
    ~LibSpecAnMeas() override;

    LibString Description{"Description"};
    LibString Nickname{"Nickname"};
    LibDouble Configuration{"Configuration"};
    LibDouble SignalMode{"SignalMode"};
    LibDouble Distance{"Distance"};
    LibDouble RBW{"RBW"};
    LibDouble Span{"Span"};
    LibDouble Detector{"Detector"};
    LibDouble NumTraces{"NumTraces"};
    LibDouble VideoFilter{"VideoFilter"};
    LibDouble Measurement{"Measurement"};
    LibDouble RelativeLevel{"RelativeLevel"};
    LibDouble AbsoluteLevel{"AbsoluteLevel"};
    LibDouble PercentBW{"PercentBW"};
    LibDouble ChannelSpacing{"ChannelSpacing"};
    LibDouble ChannelWidth{"ChannelWidth"};
    LibString Mask{"Mask"};
    LibDouble Type{"Type"};
    LibDouble Flags{"Flags"};
};

// The mask library.
class LibrarySpecAnMask : public ELTemplateLibrary {
public:
    explicit LibrarySpecAnMask(std::string name = "SpectrumAnalyserMask")
        : ELTemplateLibrary(std::move(name)) {}
    // Appends, in file order, the names of the masks that load and have every
    // bit of `bits` set in their options.
    void ListMasks(int bits, std::vector<std::string>& list);
};
