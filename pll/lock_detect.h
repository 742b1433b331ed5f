#pragma once
// The chip's lock-detect output and the RC network of its analogue variants:
// the lock-detect type of the design, default part values from the
// phase-detector frequency, and the node voltage that the transient
// simulation advances by one implicit step at a time.
//
// The node: C20 from the node to ground, R21 from Vcc to the node, and R20
// from the lock-detect output to the node, which conducts only while the
// output drives it (the diode of the analogue type, the transistor of the
// open-drain type):
//     C20 dV/dt = (Vcc - V) / R21 + (drive - V) / R20.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/containers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Lock-detect types of a design (stored in the design record and the design file).
enum LockDetectType {
    kLockDetectNone = 0,
    kLockDetectAnalogue = 1,
    kLockDetectOpenDrain = 2,
    kLockDetectDigital = 3
};

// The Type choice's option ids: 0 none, 2 analogue open drain, 4 digital.
// The lock-detect type of an option id; -1 for any other id (the type stays).
int LockTypeFromChoiceId(int id);
// The option id of a lock-detect type; -1 for the analogue type, which the
// choice does not offer.
int ChoiceIdFromLockType(int lockType);

struct LockDetectNetwork {
    double r20 = 1000.0;  // ohm
    double r21 = 160e3;   // ohm
    double c20 = 0.25e-9; // F
    double vd = 0.6;      // diode forward voltage, V
    double vcc = 3.0;     // V
};

// Default parts of the open-drain network for a phase-detector frequency fPD
// (Hz, > 0) and the R20 in force: C20 = 1 / (4 fPD R20) keeps the node's
// time constant a quarter of a reference period per ohm of R20, and
// R21 = 40 / (fPD C20) makes the pull-up 160 times slower than the discharge.
struct LockDetectDefaults {
    double r20 = 0.0;
    double c20 = 0.0;
    double r21 = 0.0;
};
LockDetectDefaults ComputeLockDetectDefaults(double fPD, double r20);
// R20's default, ohm.
inline constexpr double kDefaultR20 = 1000.0;

// One backward-Euler step of length h (s) of the node from `oldV`.
// `level` is the detector's output level and `detectorState` its state
// (0 idle). The node of a design without lock detect does not exist: the
// old value comes back.
double StepLockDetectNode(int lockType, const LockDetectNetwork& net, double h, double oldV, double level,
                          int detectorState);

// The node's voltage in the locked steady state, from which a transient
// starts (the loop is locked at the old frequency and the detector idles):
// the fixed point of StepLockDetectNode with an idle detector.
double LockDetectInitialVoltage(int lockType, const LockDetectNetwork& net, double idleLevel);

// ---------------------------------------------------------------------------
// The model object "LOCK_DETECT".

class DesignContext;
class YAStringSource;
namespace qw {
class Archive;
}

class ELO_LockDetect : public ELObject {
public:
    enum ParamId { kType = 0, kR20 = 1, kR21 = 2, kC20 = 3, kVd = 4, kVcc = 5 };

    // Registers with the context; unregisters when it goes.
    ELO_LockDetect(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_LockDetect() override;

    void UpdateParameterStates() override;
    void OnTemplateBound() override { UpdateParameterStates(); }
    int UpdateFromView(int parameterId) override;
    // A choice's selection changed: the object's rows are laid out again. The
    // choices here control no blocks of rows, so the template is not re-applied
    // (that would put the choice back to its default).
    int Notify(int parameterId, int kind) override;
    void Recompute(YARecalcManager* context, int forced) override;

    // The Type choice into the design: lockType, then the design record
    // (which rebuilds the schematic and recalculates).
    void ApplyType();
    // Reloads from the design record: the chip's lock-detect options, the
    // type, and (open drain) the schematic's value labels.
    void RefreshFromDesign();
    // One transient step of the lock-detect node at ldStateIndex (see
    // StepLockDetectNode); the node of a design without lock detect is not
    // written. Always 1.
    int StepNode(double h, double level, int detectorState, Vector<double>& newStates,
                 const Vector<double>& oldStates) const;
    // The node's start value for a transient (see LockDetectInitialVoltage).
    double InitialNodeVoltage(double idleLevel) const;
    LockDetectNetwork Network() const;

    // Version 1: lockType, Type, R20, R21, C20, Vcc, Vd.
    void Serialize(qw::Archive& ar);

    // Binds part values to the value labels of the schematic's lock-detect
    // cell, by designator, when the cell was replaced since the last binding.
    // The design document fills it (the schematic is its own); empty: nothing
    // is bound.
    std::function<void(const std::vector<std::pair<std::string, YAStringSource*>>&)> bindSchematicLabels;

    DesignContext& context;
    std::int32_t lockType = kLockDetectNone;
    std::int32_t ldStateIndex = 0;
    ELModel type;
    ELDouble r20;
    ELDouble r21;
    ELDouble c20;
    ELDouble vd;
    ELDouble vcc;
};
