/*
 * Models a battery-powered node's duty cycle: the time and current in up to five periods (deep
 * sleep, sleep, idle/receive, transmit and a second idle/receive), the average current and the
 * resulting battery life. During Recompute, ELOPowerCons takes the transmit current from the
 * transmitter and the transmit time from the packet format's bit count and the data rate. It also
 * takes the receive current from the receiver and the sleep currents from the chip code. The
 * selected model and the chip's deep-sleep support together choose the drawing name, the labelled
 * cells and the periods that count. CurrentCycle gathers those periods into a DutyCycle, and
 * ComputeDutyCycle turns it into the charge, the average current and the per-period shares shown
 * in the results text.
 */
#include "link/power_consumption.h"

#include "drawing/schematic_frame.h"
#include "framework/eng_numbers.h"
#include "link/link_design_context.h"
#include "link/link_model_support.h"
#include "link/packet_format.h"
#include "link/receiver.h"
#include "link/transmitter.h"
#include "platform/archive.h"
#include "platform/numbers.h"
#include "pll/design_spec.h"

#include <cmath>
#include <cstdio>

DutyCycleCharge ComputeDutyCycle(const DutyCycle& c) {
    DutyCycleCharge r;
    // The sleep period is always part of the cycle.
    for (int i = 0; i < kPeriodCount; ++i) {
        // The sleep period counts even when it is not marked present. Example: sleep for 1 s at 1
        // µA and transmit for 0.01 s at 10 mA give a charge of 1.01e-4 C over 1.01 s, an average
        // of 100 µA, and shares of about 1.0 % and 99.0 %.
        if (!c.present[i] && i != kSleepPeriod) continue;
        r.cycleTime += c.time[i];
        r.charge += c.time[i] * c.current[i];
    }
    // A zero cycle time leaves averageCurrent as DutyCycleCharge initialises it, which avoids a
    // division by zero. The same holds for the shares when the charge is zero.
    if (r.cycleTime > 0.0) r.averageCurrent = r.charge / r.cycleTime;
    if (r.charge > 0.0)
        for (int i = 0; i < kPeriodCount; ++i)
            if (c.present[i] || i == kSleepPeriod) r.share[i] = c.time[i] * c.current[i] * 100.0 / r.charge;
    return r;
}

// The result is in amps. Any chip code not listed gives 0 A.
double ChipSleepCurrent(int chipCode) {
    switch (chipCode) {
    case 4010:
        return 2e-7;
    case 4020:
    case 4030:
    case 4040:
    case 4110:
    case 4111:
    case 4120:
    case 4121:
    case 4122:
    case 4150:
        return 1e-7;
    case 4130:
    case 4140:
        return 7.5e-7;
    case 4210:
        return 1e-6;
    default:
        return 0.0;
    }
}

// The deep-sleep current is in amps, and it is 0 for a chip without deep sleep.
double ChipDeepSleepCurrent(int chipCode) {
    return ChipHasDeepSleep(chipCode) ? 1.8e-7 : 0.0;
}

bool ChipHasDeepSleep(int chipCode) {
    return chipCode == 4130 || chipCode == 4140;
}

std::string BatteryLifeText(double capacityAh, double averageCurrent) {
    // A non-positive, NaN or infinite average current cannot drain the battery in finite time.
    if (!(averageCurrent > 0.0) || !std::isfinite(averageCurrent)) return "unlimited";
    // Amp-hours × 3600 gives coulombs, and coulombs divided by amps gives seconds. Example: 0.22
    // Ah at 100 µA gives 7.92e6 s, which falls in the days band and prints as "91.67 days".
    const double life = capacityAh * 3600.0 / averageCurrent;
    char buf[64];
    if (life < 60.0)
        std::snprintf(buf, sizeof buf, "%.2fsec", life);
    else if (life < 3600.0)
        std::snprintf(buf, sizeof buf, "%.2f min", life / 60.0);
    else if (life < 86400.0)
        std::snprintf(buf, sizeof buf, "%.2f hrs", life / 3600.0);
    else if (life < 3.1536e7)
        std::snprintf(buf, sizeof buf, "%.2f days", life / 86400.0);
    else
        std::snprintf(buf, sizeof buf, "%.2f yrs", life / 3.1536e7);
    return buf;
}

// ---------------------------------------------------------------------------
// The power-consumption model object.

ELOPowerCons::ELOPowerCons(YAWorkbookDocObject* document, LinkDesignContext& context)
    : ELObject("POWER_CONS", document), schematicName(this, "Schematic", kSchematicResult, 0xFFFFFFFFu),
      results(this, "Results", kResultsText), notes(this, "Notes", kNotesText), context(context) {
    // The ids passed here are the ones UpdateFromView checks when deciding whether an edit needs a
    // recalculation.
    DeclareParameter(heading, "Power Cons", kHeading);
    DeclareParameter(model, "Model", kModel);
    DeclareParameter(deepSleepTime, "Deep Sleep Time", kDeepSleepTime);
    DeclareParameter(deepSleepCurrent, "Deep Sleep Cur.", kDeepSleepCurrent);
    DeclareParameter(sleepTime, "Sleep Time", kSleepTime);
    DeclareParameter(sleepCurrent, "Sleep Current", kSleepCurrent);
    DeclareParameter(idleRxTime, "Idle/Rx Time", kIdleRxTime);
    DeclareParameter(idleRxATime, "Idle/RxA Time", kIdleRxATime);
    DeclareParameter(idleRxCurrent, "Idle/Rx Current", kIdleRxCurrent);
    DeclareParameter(transmitTime, "Transmit Time", kTransmitTime);
    DeclareParameter(transmitCurrent, "Transmit Current", kTransmitCurrent);
    DeclareParameter(batteryCapacity, "Battery Cap.", kBatteryCapacity);
    // This is only the starting drawing name. UpdateSchematicName replaces it according to the
    // model and the deep-sleep flag.
    schematicName.text = "PC_TxRx";
    schematicName.autoFill = 1;
    AddChildNotOwned(&schematicName);
    AddChildNotOwned(&results);
    AddChildNotOwned(&notes);

    LinkDesignContext::ModelLinks links;
    links.node = this;
    links.connectSources = [this] { ConnectSources(); };
    links.serialize = [this](qw::Archive& ar) { Serialize(ar); };
    context.Register(this, std::move(links));
}

ELOPowerCons::~ELOPowerCons() {
    context.Unregister(this);
}

void ELOPowerCons::ConnectSources() {
    YADataLink::Connect(this, &context, 0xFFFFFFFFu, 1);
    linkmodel::FollowModels(*this, context,
                            {DesignContext::Model::Transmitter, DesignContext::Model::Receiver,
                             DesignContext::Model::PacketFormat});
}

void ELOPowerCons::SetSchematicPlot(PlotSchematic* plot) {
    schematic.Bind(plot);
    // Passing true refreshes the newly bound plot even when the name is unchanged.
    UpdateSchematicName(true);
}

void ELOPowerCons::UpdateParameterStates() {
    // These are the five values that Recompute fills through SetCalculated.
    for (ELDouble* p : {&deepSleepCurrent, &idleRxCurrent, &sleepCurrent, &transmitCurrent, &transmitTime}) {
        p->flags |= ELDouble::Linkable;
        p->RefreshState();
    }
    // In a transmitter-only design the model is locked, because Recompute forces Tx only there.
    model.SetEditable(!context.Spec().HasDesignFlag(DesignSpecification::TransmitterOnly));
    const bool deep = (powerFlags & kDeepSleep) != 0;
    bool changed = linkmodel::ShowRow(deepSleepTime, deep);
    // `|=` rather than `||` makes sure both rows are updated, and the rows are laid out only once.
    changed |= linkmodel::ShowRow(deepSleepCurrent, deep);
    if (changed) linkmodel::RelayoutRows(*this);
}

void ELOPowerCons::OnListViewAttached(EdListModel* view) {
    if (view) UpdateParameterStates();
}

void ELOPowerCons::Recompute(YARecalcManager*, int) {
    const DesignSpecification& spec = context.Spec();
    if (linkmodel::ReloadRequested(spec)) {
        // The deep-sleep flag follows the chip only when a reload is requested.
        if (ChipHasDeepSleep(spec.chipCode))
            powerFlags |= kDeepSleep;
        else
            powerFlags &= ~kDeepSleep;
        if (spec.HasDesignFlag(DesignSpecification::TransmitterOnly)) {
            // The design flag overrides any user choice. Otherwise the model defaults to TxRx
            // unless the user has picked one.
            if (model.GetSelectedId() != kTxOnly) model.SelectId(kTxOnly);
        } else if (!model.Has(ELModel::UserChoice)) {
            model.SelectId(kTxRx);
        }
        // The drawing follows the model and the chip at once: a design that
        // became a transceiver, or a chip that gained or lost deep sleep,
        // must not keep the old drawing.
        UpdateSchematicName(false);
        UpdateParameterStates();
    }
    // While kStopped is set, the labels and calculated values keep whatever they held before.
    if (powerFlags & kStopped) return;
    AttachPowerLabels();

    if (ELOTransmitter* tx = context.Transmitter())
        linkmodel::SetCalculated(transmitCurrent, tx->GetSupplyCurrent());
    if (ELOPacketFormat* packet = context.PacketFormat()) {
        // This uses syncBits as cached by the packet format's last Recompute. Example: 112 bits at
        // 1000 bit/s gives 0.112 s. A data rate that is not positive leaves transmitTime
        // unchanged.
        const double bits =
            packet->syncBits + packet->preamble.value + packet->payload.value + packet->checksum.value;
        if (spec.dataRate > 0.0) linkmodel::SetCalculated(transmitTime, bits / spec.dataRate);
    }
    // A transmitter-only design has no receive period to cost, so idleRxCurrent keeps its value.
    if (!spec.HasDesignFlag(DesignSpecification::TransmitterOnly)) {
        if (ELOReceiver* rx = context.Receiver()) {
            double current = rx->rxCurrent.value;
            if (spec.HasDesignFlag(DesignSpecification::ExternalLna)) current += rx->extLnaCurrent.value;
            linkmodel::SetCalculated(idleRxCurrent, current);
        }
    }
    linkmodel::SetCalculated(sleepCurrent, ChipSleepCurrent(spec.chipCode));
    if (powerFlags & kDeepSleep)
        linkmodel::SetCalculated(deepSleepCurrent, ChipDeepSleepCurrent(spec.chipCode));
}

// An out-of-range model id leaves the name alone. The model id less one picks the base name, and
// "_D" marks a deep-sleep variant. The plot is refreshed when the name changed or when a reload
// asks for it, and only if a plot is bound.
void ELOPowerCons::UpdateSchematicName(bool reload) {
    static const char* const kNames[] = {"PC_TxRx", "PC_RxTxRx", "PC_Tx", "PC_Rx"};
    const int id = model.GetSelectedId();
    if (id < kTxRx || id > kRxOnly) return;
    std::string name = kNames[id - 1];
    if (powerFlags & kDeepSleep) name += "_D";
    const bool changed = schematicName.text != name;
    if (changed) schematicName.text = name;
    if ((changed || reload) && schematic.plot) schematic.plot->UpdateFromResult();
}

void ELOPowerCons::AttachPowerLabels() {
    YASubSchematic* const unlabelled = schematic.UnlabelledCell();
    if (!unlabelled) return;
    YASubSchematic& cell = *unlabelled;
    const int m = model.GetSelectedId();
    auto attach = [&cell](const char* key, ELDouble& p) {
        if (ELStringView* view = cell.ShowComponent(key, 1)) p.AttachView(view);
    };
    // The cells labelled here follow the same presence rules as CurrentCycle: sleep is always
    // labelled, and the other cells depend on the model and on deep sleep.
    if (m != kTxOnly) attach("Idle / Rx", idleRxTime);
    if (m == kRxTxRx) attach("RxA", idleRxATime);
    attach("Sleep Time", sleepTime);
    if (m != kRxOnly) attach("Tx", transmitTime);
    if (powerFlags & kDeepSleep) attach("Deep Sleep", deepSleepTime);
    schematic.MarkLabelled();
}

// Both idle periods use idleRxCurrent. Times and currents are copied even for absent periods, and
// ComputeDutyCycle ignores those.
DutyCycle ELOPowerCons::CurrentCycle() {
    const int m = model.GetSelectedId();
    DutyCycle c;
    c.present[kDeepSleepPeriod] = (powerFlags & kDeepSleep) != 0;
    c.present[kSleepPeriod] = true;
    c.present[kIdleRxPeriod] = m != kTxOnly;
    c.present[kTxPeriod] = m != kRxOnly;
    c.present[kIdleRxAPeriod] = m == kRxTxRx;
    c.time[kDeepSleepPeriod] = deepSleepTime.value;
    c.current[kDeepSleepPeriod] = deepSleepCurrent.value;
    c.time[kSleepPeriod] = sleepTime.value;
    c.current[kSleepPeriod] = sleepCurrent.value;
    c.time[kIdleRxPeriod] = idleRxTime.value;
    c.current[kIdleRxPeriod] = idleRxCurrent.value;
    c.time[kTxPeriod] = transmitTime.value;
    c.current[kTxPeriod] = transmitCurrent.value;
    c.time[kIdleRxAPeriod] = idleRxATime.value;
    c.current[kIdleRxAPeriod] = idleRxCurrent.value;
    return c;
}

void ELOPowerCons::FillResults() {
    YAFormattedTextResult& t = results;
    t.lines.dimension(0);
    t.lines.dimension(12);
    t.SetBoldLine("Current Consumption", 0.5, 0);
    t.SetBoldLine("Period\tTime\tCurrent\tEnergy", 0.5, 1);
    const DutyCycle c = CurrentCycle();
    const DutyCycleCharge q = ComputeDutyCycle(c);
    struct Row {
        DutyPeriod period;
        const char* format;
        ELDouble* time;
        ELDouble* current;
    };
    // The row order fixes the order of the report lines. An absent period leaves no gap.
    const Row rows[] = {
        {kDeepSleepPeriod, "Deep Sleep\t %s \t %s \t %.1f%%", &deepSleepTime, &deepSleepCurrent},
        {kSleepPeriod, "Sleep     \t %s \t %s \t %.1f%%", &sleepTime, &sleepCurrent},
        {kIdleRxPeriod, "Idle / Rx \t %s \t %s \t %.1f%%", &idleRxTime, &idleRxCurrent},
        {kTxPeriod, "Tx        \t %s \t %s \t %.1f%%", &transmitTime, &transmitCurrent},
        {kIdleRxAPeriod, "Idle / RxA \t %s \t %s \t %.1f%%", &idleRxATime, &idleRxCurrent},
    };
    int line = 2;
    for (const Row& r : rows) {
        if (!c.present[r.period]) continue;
        // The time and current columns show the parameters' display text, while the share comes
        // from ComputeDutyCycle.
        t.SetLine(qw::CFormat(r.format, r.time->text.c_str(), r.current->text.c_str(), q.share[r.period]), 0,
                  line++);
    }
    t.SetLine("", 0, line++);
    t.SetLine("Average Current = " + EngineeringText(q.averageCurrent, "A", EngPrefix, 3), 0, line++);
    t.SetBoldLine("Battery Life for " + WithoutPad(batteryCapacity.text) + " capacity is " +
                      BatteryLifeText(batteryCapacity.value, q.averageCurrent),
                  0, line);
}

void ELOPowerCons::FillNotes() {
    YAFormattedTextResult& t = notes;
    t.lines.dimension(0);
    t.lines.dimension(4);
    const DesignSpecification& spec = context.Spec();
    const bool extPa = spec.HasDesignFlag(DesignSpecification::ExternalPa);
    const bool extLna = spec.HasDesignFlag(DesignSpecification::ExternalLna);
    // Without an external PA or LNA the notes stay empty.
    if (!extPa && !extLna) return;
    t.SetBoldLine("Notes:", 0.5, 0);
    int line = 1;
    if (extPa && context.Transmitter())
        t.SetLine("Tx current includes " + context.Transmitter()->GetParameterText(4) + " for Ext. PA", 0,
                  line++);
    if (extLna && context.Receiver())
        t.SetLine("Rx current includes " + context.Receiver()->GetParameterText(8) + " for Ext. LNA", 0,
                  line);
}

int ELOPowerCons::FillResult(YAResult* result, int) {
    switch (result->kind) {
    case kSchematicResult:
        // The drawing name is kept up to date by UpdateSchematicName, so there is nothing to fill
        // here.
        return 1;
    case kResultsText:
        FillResults();
        return 1;
    case kNotesText:
        FillNotes();
        return 1;
    default:
        return 0;
    }
}

int ELOPowerCons::UpdateFromView(int id) {
    if (id == kModel) {
        // A model change renames the drawing before the change is notified.
        UpdateSchematicName(false);
    } else if (id == kHeading || id <= 0 || (id > kDeepSleepCurrent && id <= linkmodel::kTemplateIds)) {
        return 0;
    }
    NotifyChanged(1);
    return 1;
}

void ELOPowerCons::Serialize(qw::Archive& ar) {
    int version = kRecordVersion;
    if (ar.IsStoring()) {
        ar.WriteUInt16(kRecordVersion);
        ar.WriteInt32(powerFlags);
    } else {
        version = ar.ReadUInt16();
        powerFlags = ar.ReadInt32();
    }
    // The load order must mirror the store order exactly.
    model.Serialize(ar);
    for (ELDouble* p : {&sleepTime, &sleepCurrent, &idleRxTime, &idleRxATime, &idleRxCurrent, &transmitTime,
                        &transmitCurrent, &batteryCapacity})
        p->Serialize(ar);
    // The deep-sleep fields exist only in version 2 and later records. Loading an older record
    // leaves their current values in place.
    if (version >= 2) {
        deepSleepTime.Serialize(ar);
        deepSleepCurrent.Serialize(ar);
    }
}
