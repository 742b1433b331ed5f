#pragma once
// The data record of one op-amp model, as the op-amp library fills it. Values
// are in SI units: noise densities in V/sqrt(Hz) and A/sqrt(Hz), offsets and
// bias in V and A, supply rails in V, corner frequencies in Hz.

#include "elements/param_value.h"

#include <cstdint>
#include <string>

class OpAmpContext {
public:
    // Where the record's figures came from.
    enum ModelKind { Ideal = 0, Custom = 1, Library = 2 };

    OpAmpContext() { SetDefaults(); }
    // Empty texts; gain 1, supplies +15 V and -15 V, every other figure 0, all
    // marked as defaults; a custom model; no checksum.
    void SetDefaults();
    // An ideal op-amp: no noise, offsets or bias (given as defined zeros),
    // unity gain.
    void SetIdeal();

    std::string name;
    std::string Description;
    std::string Notes;
    int modelKind = Custom;
    ParamValue VNoise;
    ParamValue INoise;
    ParamValue VOffset;
    ParamValue IOffset;
    ParamValue IBias;
    ParamValue supplyPos;
    ParamValue supplyNeg;
    ParamValue VnCornerFreq;
    ParamValue InCornerFreq;
    ParamValue gain;
    // Checksum of the model text the record was read from (0: none), so that a
    // changed library model can be recognised.
    std::uint32_t checksum = 0;
    int auxInt = 0; // carried, not interpreted
};
