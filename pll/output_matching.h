#pragma once
// The external matching network between the chip's RF pins and the antenna:
// which network the design uses and the part values of the frequency band
// its channels lie in, from a built-in table of bands.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DesignContext;
class YAStringSource;
namespace qw {
class Archive;
}

// Networks: 1 transmitter, 2 transceiver, 3 the network of the chip with the
// integrated matching (chip code 4140), which shows no values.
enum MatchingNetworkType { kMatchingTransmitter = 1, kMatchingTransceiver = 2, kMatchingIntegrated = 3 };

// The ten values in the order L31, L32, L33, L34, C31, C32, C33, C34, C35,
// C36 (H, F).
inline constexpr int kMatchingValueCount = 10;
using MatchingValues = std::array<double, kMatchingValueCount>;

// The parts' designators in value order.
extern const char* const kMatchingDesignators[kMatchingValueCount];

struct MatchingBand {
    double low = 0.0;  // Hz
    double high = 0.0; // Hz
    MatchingValues values{};
};

// The built-in bands in the order they are tried.
const MatchingBand* MatchingBands(int& count);

// The band whose edges hold the first and the last channel (Hz); a later
// band of the table replaces an earlier one. Null when none does.
const MatchingBand* FindMatchingBand(double firstChannel, double lastChannel);

// The network of a design.
int MatchingNetworkFor(bool transmitterOnly, int chipCode);

// Which of the ten parts the network has (value order).
std::array<bool, kMatchingValueCount> MatchingParts(int networkType);

// The model object "OUTPUT_MATCHING": shows the network and its values; all
// read-only.
class ELO_OutputMatching : public ELObject {
public:
    enum ParamId { kType = 0, kFirstValue = 1, kLastValue = 10 };
    // Show modes of a schematic component (see the schematic's ShowComponent).
    static constexpr int kShowWithValue = 9;
    static constexpr int kShowWithoutValue = 11;

    // Registers with the context; unregisters when it goes.
    ELO_OutputMatching(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_OutputMatching() override;

    void UpdateParameterStates() override;
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int parameterId) override;
    // A choice's selection changed: the object's rows are laid out again. The
    // choices here control no blocks of rows, so the template is not re-applied
    // (that would put the choice back to its default).
    int Notify(int parameterId, int kind) override;
    void Recompute(YARecalcManager* context, int forced) override;

    // Network, band values, row visibility and schematic display for the
    // design's band.
    void ApplyBand();
    // Whether the last ApplyBand found values to show.
    bool HasBand() const { return hasBand; }

    // Version 1: Type, then L31 .. L34, C31 .. C36.
    void Serialize(qw::Archive& ar);

    // The schematic side, filled by the design document (the schematic sheet
    // is its own); empty members do nothing. bindSchematicLabels binds the
    // values to the matching cell's value labels when the cell was replaced
    // since the last binding; showComponent shows a part by designator in a
    // show mode.
    std::function<void(const std::vector<std::pair<std::string, YAStringSource*>>&)> bindSchematicLabels;
    std::function<void(const std::string& designator, int mode)> showComponent;

    DesignContext& context;
    ELModel type;
    std::array<ELDouble, kMatchingValueCount> values;
    bool hasBand = false;
};
