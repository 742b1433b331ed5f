#pragma once
// The over-the-air packet: preamble, sync word, payload and checksum. How
// long it lasts and how likely it arrives intact at a bit error rate.

// Seconds for the bits at `dataRate` bit/s; 0 when the rate is not positive.
double PacketDuration(double preambleBits, double syncBits, double payloadBits, double checksumBits,
                      double dataRate);

// Probability that m independent bits, each wrong with probability p, all
// arrive right: (1 - p)^m (a negative m gives the reciprocal of (1 - p)^|m|).
double ErrorFreeProbability(double p, int bits);

// Total frequency offset between a transmitter and a receiver that both run
// from crystals of the same stability: each may be `stabilityPpm` off, in
// opposite directions, so 2 x stability x carrier (Hz).
double CrystalFrequencyOffset(double carrierHz, double stabilityPpm);
