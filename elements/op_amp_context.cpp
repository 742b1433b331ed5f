/*
 * Resets an op-amp record. SetDefaults marks each figure as a default, while SetIdeal sets the
 * noise, offset and bias figures through SetValue so that they become given zeros.
 */
#include "elements/op_amp_context.h"

namespace {

void Default(ParamValue& v, double x) {
    v.value = x;
    v.table.dimension(0);
    v.flags = ParamValue::kDefault;
}

} // namespace

void OpAmpContext::SetDefaults() {
    name.clear();
    Description.clear();
    Notes.clear();
    Default(gain, 1.0);
    for (ParamValue* v : {&VNoise, &INoise, &VOffset, &IOffset, &IBias, &VnCornerFreq, &InCornerFreq})
        Default(*v, 0.0);
    Default(supplyPos, 15.0);
    Default(supplyNeg, -15.0);
    modelKind = Custom;
    checksum = 0;
    auxInt = 0;
}

void OpAmpContext::SetIdeal() {
    modelKind = Ideal;
    for (ParamValue* v : {&VNoise, &INoise, &VOffset, &IOffset, &IBias, &VnCornerFreq, &InCornerFreq})
        v->SetValue(0.0);
    Default(gain, 1.0);
}
