#pragma once
// What the new-design wizard reads, as the build ships it: the chip library,
// the design templates, the VCO libraries and the circuit cells.

#include "../shipped_chips.h"
#include "design/ui/wizard.h"
#include "support/test_paths.h"

namespace designtest {

inline WizardResources ShippedWizardResources() {
    WizardResources r;
    r.chips = ShippedChips();
    r.resFolder = qwtest::StageDir() / "res";
    r.vcoFolder = qwtest::StageDir() / "libBackup" / "VCO";
    r.circuitLibrary = qwtest::StageDir() / "res" / "schdat.lib";
    return r;
}

} // namespace designtest
