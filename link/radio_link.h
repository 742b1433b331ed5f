#pragma once
// The link budget between a transmitter and a receiver: the path gain (the
// negative of the path loss, dB) that a link margin allows, the range that
// path gain reaches under a propagation model, and back from a range to the
// link margin.
//
// Propagation models (path gain as a power ratio):
//   free space (Friis):            (lambda / (4 pi d))^2
//   plane earth (two-ray, far):    (h_t h_r / d^2)^2
//   path-loss exponent n:          (lambda / (4 pi))^2 / d^n
// Sources: Friis, "A note on a simple transmission formula", Proc. IRE 1946;
// the plane-earth and exponent forms as in Rappaport, "Wireless
// Communications", ch. 4 (two-ray model and log-distance path loss).

enum PropagationModel { kFreeSpace = 1, kPlaneEarth = 2, kPathLossExponent = 3 };

// The budget terms, in dBm and dB.
struct LinkBudgetTerms {
    double txPower = 0.0;       // conducted transmit power, dBm
    double txAntennaGain = 0.0; // dB
    double rxAntennaGain = 0.0; // dB
    double sensitivity = 0.0;   // effective receiver sensitivity, dBm
};

// The geometry a model needs; lengths in metres.
struct LinkGeometry {
    double wavelength = 0.0;
    double txHeight = 0.0;
    double rxHeight = 0.0;
    double exponent = 2.0;
};

// The path gain (dB) that leaves `linkMargin` and `fadeMargin` (dB) over:
// LM + FM - (P + Gt + Gr) + S.
double AllowedPathGain(const LinkBudgetTerms& terms, double linkMargin, double fadeMargin);

// The link margin (dB) at a path gain: P + Gt + PG + Gr - FM - S.
double LinkMarginForPathGain(const LinkBudgetTerms& terms, double pathGain, double fadeMargin);

// The range (m) at which the model's path gain equals `pathGain` dB. False,
// leaving `range` alone, for a model outside 1 .. 3 or geometry it cannot use
// (a wavelength, height or exponent that is not positive).
bool RangeForPathGain(int model, double pathGain, const LinkGeometry& geometry, double& range);

// The model's path gain (dB) at `range` m. False, leaving `pathGain` alone,
// for a model outside 1 .. 3, a range that is not positive or geometry it
// cannot use.
bool PathGainForRange(int model, double range, const LinkGeometry& geometry, double& pathGain);
