#pragma once
// The design's reference crystal oscillator: its frequency follows the
// frequency plan (or the divider record of the chip that plans through one),
// its phase noise comes from the chip's auxiliary data and is read by the
// frequency-domain analysis as the reference noise. It writes the crystal
// frequency into the programming hand-off.

#include "elements/el_double.h"
#include "elements/el_object.h"
#include "framework/containers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DesignContext;
class SimpleIniFile;
class YARange;
class YAStringSource;
namespace qw {
class Archive;
}

// Phase noise of a crystal oscillator at offset f (Hz), dBc/Hz: the resonator
// passes noise inside its half bandwidth f0 / (2 QL) with the slope `exponent`
// (2: 20 dB per decade, as in Leeson's model), and a flicker corner adds a
// 1/f term: L(f) = 10 log10((1 + f0 / (2 QL f))^exponent (1 + corner / f)) + floor.
double CrystalNoiseAt(double f, double f0, double QL, double exponent, double corner, double floor);

class ELOCrystalOsc : public ELObject {
public:
    enum Id { kFrequency = 1, kStability = 2, kStartupTime = 3 };
    static constexpr std::uint16_t kRecordVersion = 2;
    // NoiseAt's answer without a noise model; FillCurve writes "no noise".
    static constexpr double kNoModel = -200.0;

    // Registers with `context`, which must outlive the object.
    ELOCrystalOsc(YAWorkbookDocObject* document, DesignContext& context);
    ~ELOCrystalOsc() override;

    // The reference noise at an offset (Hz), dBc/Hz; -200 without a model.
    double NoiseAt(double f) const;
    // The noise at every point of `offsets` (dimensions `out`); -300 in every
    // element without a model.
    void FillCurve(const YARange& offsets, Vector<double>& out) const;
    // Section "PLL", key "CrystalFreq" in MHz.
    void WriteProgrammingIni(SimpleIniFile& ini) const;
    void Serialize(qw::Archive& ar);
    // Reads the noise model from the chip's aux data and the frequency from
    // the plan.
    void RefreshFromDesign();

    // --- ELObject.
    void UpdateParameterStates() override;
    int UpdateFromView(int parameterId) override;
    int HandleViewEvent(int parameterId, int kind, int key) override;
    void Recompute(YARecalcManager* context, int forced) override;

    // The design schematic's side, filled by the design document (the sheet
    // is its own); empty, it does nothing. Binds values to the value labels
    // of parts of the crystal oscillator's cell.
    std::function<void(const std::vector<std::pair<std::string, YAStringSource*>>&)> bindSchematicLabels;

    ELDouble frequency;
    ELDouble stability;
    ELDouble startupTime;
    int noiseValid = 0;
    double QL = 0.0;
    double exponent = 2.0;
    double flickerCorner = 0.0; // Hz
    double floor = 0.0;         // dBc/Hz

private:
    DesignContext& context_;
};
