#pragma once
// The charge a duty-cycled radio draws: each period of a cycle (deep sleep,
// sleep, idle or receive, transmit, a second receive) contributes its time
// times its current; the average current is the charge over the cycle time,
// and a battery lasts its capacity over that average current.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "framework/results.h"
#include "link/link_model_support.h"

#include <array>
#include <string>

class LinkDesignContext;
class PlotSchematic;
namespace qw {
class Archive;
}

// The periods in the order of the results table.
enum DutyPeriod {
    kDeepSleepPeriod = 0,
    kSleepPeriod,
    kIdleRxPeriod,
    kTxPeriod,
    kIdleRxAPeriod,
    kPeriodCount
};

struct DutyCycle {
    std::array<double, kPeriodCount> time{};    // s
    std::array<double, kPeriodCount> current{}; // A
    std::array<bool, kPeriodCount> present{};
};

struct DutyCycleCharge {
    double cycleTime = 0.0;                   // s
    double charge = 0.0;                      // A s per cycle
    double averageCurrent = 0.0;              // A; 0 when the cycle has no time
    std::array<double, kPeriodCount> share{}; // per cent of the charge; all 0 when there is none
};

DutyCycleCharge ComputeDutyCycle(const DutyCycle& cycle);

// The sleep and deep-sleep currents (A) of a chip by chip code; 0 for a chip
// without them.
double ChipSleepCurrent(int chipCode);
double ChipDeepSleepCurrent(int chipCode);
bool ChipHasDeepSleep(int chipCode);

// The life of a battery of `capacityAh` at an average current: "%.2fsec"
// below a minute, then minutes, hours, days and, from 365 days, years. A
// current that is not positive drains nothing: "unlimited".
std::string BatteryLifeText(double capacityAh, double averageCurrent);

// ---------------------------------------------------------------------------
// The power-consumption model object: a duty cycle of sleep, optional deep
// sleep, idle or receive and transmit periods, with the currents of the
// transmitter, receiver and chip, the packet's transmit time, the average
// current and the battery life; it picks the duty-cycle drawing and labels it.
class ELOPowerCons : public ELObject {
public:
    enum Id {
        kSleepTime = 1,
        kSleepCurrent = 2,
        kIdleRxTime = 3,
        kIdleRxCurrent = 4,
        kIdleRxATime = 5,
        kTransmitTime = 6,
        kTransmitCurrent = 7,
        kBatteryCapacity = 8,
        kHeading = 9,
        kModel = 10,
        kDeepSleepTime = 11,
        kDeepSleepCurrent = 12,
    };
    enum CycleModel { kTxRx = 1, kRxTxRx = 2, kTxOnly = 3, kRxOnly = 4 };
    enum ResultId { kSchematicResult = 1, kResultsText = 2, kNotesText = 3 };
    static constexpr std::uint16_t kRecordVersion = 2;
    static constexpr int kDeepSleep = 0x1;
    static constexpr int kStopped = 0x10000000;

    ELOPowerCons(YAWorkbookDocObject* document, LinkDesignContext& context);
    ~ELOPowerCons() override;

    // Links the object to the design context, transmitter, receiver and
    // packet format.
    void ConnectSources();
    // The power worksheet's frame (bound to "POWER_CONS.Schematic"); it loads
    // the drawing of the current model at once.
    void SetSchematicPlot(PlotSchematic* plot);

    void UpdateParameterStates() override;
    void OnListViewAttached(EdListModel* view) override;
    void Recompute(YARecalcManager* context, int forced) override;
    int UpdateFromView(int id) override;
    int FillResult(YAResult* result, int context) override;
    void Serialize(qw::Archive& ar);

    // The drawing of the model ("PC_TxRx", "PC_RxTxRx", "PC_Tx", "PC_Rx",
    // with "_D" for a chip with deep sleep); the frame reloads it when the
    // name changed or `reload` is set.
    void UpdateSchematicName(bool reload);
    void AttachPowerLabels();
    void FillResults();
    void FillNotes();
    // The periods of the current model with their times and currents.
    DutyCycle CurrentCycle();

    ELModel heading;
    ELModel model;
    ELDouble deepSleepTime;
    ELDouble deepSleepCurrent;
    ELDouble sleepTime;
    ELDouble sleepCurrent;
    ELDouble idleRxTime;
    ELDouble idleRxATime;
    ELDouble idleRxCurrent;
    ELDouble transmitTime;
    ELDouble transmitCurrent;
    ELDouble batteryCapacity;

    YAStringResult schematicName;
    YAFormattedTextResult results;
    YAFormattedTextResult notes;

    int powerFlags = 0;
    linkmodel::SchematicFrame schematic;

private:
    LinkDesignContext& context;
};
