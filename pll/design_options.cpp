/*
 * Writes and reads the options record; reading fills a copy and assigns it whole, so a throw
 * mid-record leaves the options unchanged.
 */
#include "pll/design_options.h"

#include "platform/archive.h"

void DesignOptions::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(1);
        ar.WriteInt32(optionBits);
        ar.WriteInt32(resistorSeries);
        ar.WriteInt32(capacitorSeries);
        ar.WriteInt32(spareSeries);
        return;
    }
    ar.ReadUInt16(); // the version carries nothing yet
    DesignOptions read;
    read.optionBits = ar.ReadInt32();
    read.resistorSeries = ar.ReadInt32();
    read.capacitorSeries = ar.ReadInt32();
    read.spareSeries = ar.ReadInt32();
    *this = read;
}
