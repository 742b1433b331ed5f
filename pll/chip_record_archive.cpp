// The byte format of a chip record. It has grown through twelve schemas; this
// program writes schema 12 and reads every schema from 1 to 12 item by item.
// An item that an older schema lacks either keeps the field's current value,
// is set to a fixed value, or (the values of the second block) takes its
// default.

#include "pll/chip_record.h"

#include "platform/archive.h"

namespace {

constexpr std::uint32_t NotUsed = ParamValue::kNotUsed;
constexpr std::uint32_t D = ParamValue::kDefault;
constexpr std::uint32_t NU = ParamValue::kNotUsed | ParamValue::kDefault;

// One item of the value block: the first schema that stores it and its default.
struct ValueItem {
    ParamValue* value; // null for a table
    Vector<double>* table;
    int from;
    double def;
    std::uint32_t defFlags;
};

} // namespace

void ModType::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteString(name);
        ar.WriteInt32(code);
        ar.WriteDouble(maxRate);
        ar.WriteDouble(minRate);
        ar.WriteDouble(rateClockLimit);
        ar.WriteInt32(auxInt1);
        ar.WriteInt32(auxInt2);
        return;
    }
    ar.ReadUInt16(); // any row version reads the same
    name = ar.ReadString();
    code = ar.ReadInt32();
    maxRate = ar.ReadDouble();
    minRate = ar.ReadDouble();
    rateClockLimit = ar.ReadDouble();
    auxInt1 = ar.ReadInt32();
    auxInt2 = ar.ReadInt32();
}

void SynthChipContext::Serialize(qw::Archive& ar) {
    ParamValue* F = auxFigure;
    const ValueItem values[] = {
        {&prescaler, nullptr, 1, 1.0, NU},
        {nullptr, &auxTable1, 1, 0, 0},
        {&prescalerNMin, nullptr, 1, 1.0, NU},
        {&nCounterBits, nullptr, 1, 30.0, NU},
        {&nMin, nullptr, 1, 1.0, NU},
        {&rfMax, nullptr, 1, 1e10, NU},
        {&rfMin, nullptr, 1, 0.0, NU},
        {&prescalerFMax, nullptr, 3, 5e9, NU},
        {&F[1], nullptr, 3, 5000.0, D},
        {&icpRsetScale, nullptr, 3, 26.0, D},
        {&icpRsetOffset, nullptr, 3, 0.0, D},
        {&F[2], nullptr, 3, 0.0, D},
        {&F[3], nullptr, 3, 100000.0, D},
        {&rsetNominal, nullptr, 3, 5000.0, D},
        {&fracAux, nullptr, 4, 1.0, NU},
        {&modulus, nullptr, 4, 1.0, NU},
        {&F[4], nullptr, 5, 0.0, D},
        {&F[5], nullptr, 5, -310.0, NotUsed},
        {&F[6], nullptr, 5, 0.0, NU},
        {&F[7], nullptr, 5, 1.0, D},
        {&F[8], nullptr, 5, 0.0, D},
        {&nMax, nullptr, 6, 0.0, NotUsed},
        {&F[9], nullptr, 7, 1.0, NU},
        {&F[10], nullptr, 7, 1.0, NU},
        {&F[11], nullptr, 7, 0.0, D},
        {&F[12], nullptr, 9, 0.0, D},
        {&F[13], nullptr, 9, 0.0, D},
        {&nCodeList, nullptr, 10, 0.0, NotUsed},
        {&F[14], nullptr, 10, 0.0, D},
        {&rMax, nullptr, 10, 0.0, NotUsed},
        {&rCounterBits, nullptr, 1, 32.0, NU},
        {&rMin, nullptr, 1, 1.0, NU},
        {&refMax, nullptr, 1, 1e9, NU},
        {&refMin, nullptr, 1, 0.0, NU},
        {&F[15], nullptr, 1, 5.0, NU},
        {&cpOutMin, nullptr, 1, 0.0, NU},
        {&cpOutMax, nullptr, 1, 5.0, NU},
        {&pdMax, nullptr, 1, 1e8, NU},
        {&icp, nullptr, 1, 0.001, D},
        {&F[16], nullptr, 1, 0.0, 0},
        {&phaseNoiseFOM, nullptr, 1, -210.0, D},
        {nullptr, &auxTable2, 1, 0, 0},
        {nullptr, &auxTable3, 1, 0, 0},
        {&F[17], nullptr, 1, 5.0, D},
        {&F[18], nullptr, 1, 0.0, D},
        {&F[19], nullptr, 1, 2e-8, D},
        {&F[20], nullptr, 1, 1e-7, D},
        {&F[21], nullptr, 1, 5.0, D},
        {&F[22], nullptr, 1, 63.0, 0},
        {&F[23], nullptr, 1, 0.001, 0},
        {&F[24], nullptr, 1, 0.01, D},
        {&F[25], nullptr, 12, 0.0, 0},
        {&F[26], nullptr, 12, 0.0, 0},
    };

    if (ar.IsStoring()) {
        ar.WriteInt16(kSchema);
        for (const std::string* s :
             {&auxText1, &chipName, &auxText2, &auxText5, &productLink, &schematicName, &auxText3, &auxText6})
            ar.WriteString(*s);
        for (int i = 1; i <= 5; ++i) ar.WriteInt32(auxInt[i]);
        ar.WriteInt32(icpSetType);
        ar.WriteInt32(isFractionalN);
        ar.WriteInt32(lockDetectMask);
        for (int i = 6; i <= 9; ++i) ar.WriteInt32(auxInt[i]);
        ar.WriteInt32(featureFlags);
        ar.WriteInt32(capabilityFlags);
        ar.WriteString(summaryText1);
        ar.WriteString(secondLink);
        ar.WriteString(summaryText2);
        for (double v : {tuningVoltageMax, summaryValue1, summaryValue2, summaryValue3}) ar.WriteDouble(v);
        ar.WriteInt32(auxInt[13]);
        ar.WriteInt32(integratedVCO ? 1 : 0);
        ar.WriteInt32(auxTextList.Size());
        for (const std::string& s : auxTextList) ar.WriteString(s);
        ar.WriteString(auxText4);
        ar.WriteInt32(auxInt[10]);
        ar.WriteInt32(hasReceiver);
        ar.WriteDouble(maxDataRate);
        ar.WriteInt32(auxInt[11]);
        ar.WriteInt32(auxInt[12]);
        ar.WriteInt32(modulations.Size());
        for (const ValueItem& item : values) {
            if (item.value) {
                item.value->Serialize(ar);
            } else {
                item.table->Serialize(ar);
            }
        }
        if (integratedVCO) integratedVCO->Serialize(ar);
        for (ModType& m : modulations) m.Serialize(ar);
        return;
    }

    // Part A: texts, integers and counts.
    int schema = ar.ReadInt16();
    if (schema < 1 || schema > kSchema) ar.Malformed("chip record of schema " + std::to_string(schema));
    auxText1 = ar.ReadString();
    chipName = ar.ReadString();
    auxText2 = ar.ReadString();
    if (schema >= 4) auxText5 = ar.ReadString();
    if (schema >= 5) productLink = ar.ReadString();
    schematicName = ar.ReadString();
    if (schema >= 2) auxText3 = ar.ReadString();
    if (schema >= 6) auxText6 = ar.ReadString();
    for (int i = 1; i <= 5; ++i) auxInt[i] = ar.ReadInt32();
    icpSetType = schema >= 3 ? ar.ReadInt32() : 0;
    isFractionalN = schema >= 4 ? ar.ReadInt32() : 0;
    lockDetectMask = ar.ReadInt32();
    for (int i = 6; i <= 9; ++i) auxInt[i] = ar.ReadInt32();
    if (schema >= 6) {
        featureFlags = ar.ReadInt32();
        capabilityFlags = ar.ReadInt32();
        summaryText1 = ar.ReadString();
        secondLink = ar.ReadString();
        summaryText2 = ar.ReadString();
        for (double* v : {&tuningVoltageMax, &summaryValue1, &summaryValue2, &summaryValue3})
            *v = ar.ReadDouble();
    } else {
        featureFlags = 0;
        capabilityFlags = 0;
    }
    auxInt[13] = schema >= 12 ? ar.ReadInt32() : 0;
    int hasVCO = schema >= 8 ? ar.ReadInt32() : 0;
    if (schema >= 10) {
        std::int32_t n = ar.ReadCount(1 << 16, 1, "text list count");
        auxTextList.dimension(n);
        for (std::string& s : auxTextList) s = ar.ReadString();
        auxText4 = ar.ReadString();
        auxInt[10] = ar.ReadInt32();
    } else {
        auxTextList.dimension(0);
        auxInt[10] = 0;
    }
    int modulationCount = -1;
    if (schema >= 11) {
        hasReceiver = ar.ReadInt32();
        maxDataRate = ar.ReadDouble();
        auxInt[11] = ar.ReadInt32();
        auxInt[12] = ar.ReadInt32();
        // A row takes at least 39 bytes: version, name length, code, three rates, two integers.
        modulationCount = ar.ReadCount(1 << 12, 39, "modulation count");
    }

    // Part B: the values.
    for (const ValueItem& item : values) {
        if (item.from <= schema) {
            if (item.value) {
                item.value->Serialize(ar);
            } else {
                item.table->Serialize(ar);
            }
        } else if (item.value) {
            *item.value = ParamValue(item.def, item.defFlags);
        } else {
            item.table->dimension(0);
        }
    }

    // Part C: the on-chip VCO.
    if (hasVCO == 1 && schema >= 8) {
        if (!integratedVCO) integratedVCO = std::make_unique<VCOContext>();
        integratedVCO->Serialize(ar);
        // The on-chip VCO's noise model is the chip's own, never the user's;
        // the record does not carry that mark, so it is set as it is read.
        integratedVCO->noiseModel.userEditable = 0;
    } else {
        integratedVCO.reset();
    }

    // Part D: the modulation rows. Rows are rebuilt empty when their number
    // changes and overwritten otherwise.
    if (modulationCount >= 0) {
        modulations.dimension(modulationCount);
        for (ModType& m : modulations) m.Serialize(ar);
    }
}
