#pragma once
// The readable source of one chip's data record, from which the build makes
// the enciphered chip library. A source is a list of "key = value" lines in
// sections; '#' starts a comment (outside quotes).
//
//   [chip]          the record's own fields, named as in SynthChipContext
//   [modulation]    one supported modulation (each section adds a row):
//                   name, code, maxRate, minRate, rateClockLimit
//   [vco]           the on-chip VCO, named as in VCOContext
//   [band]          one tuning band of the on-chip VCO: name, table, fmin, fmax
//   [noise]         the on-chip VCO's noise model, named as in VCONoiseModel
//
// Values: a text (optionally in double quotes), an integer (decimal or 0x
// hexadecimal), a number, or for a value that may hold a list of allowed
// values a list in braces: "prescaler = {4, 8}". A value written "notused"
// marks the quantity as one the part does not have. A value that is given
// becomes a figure of the part (defined, not a default); keys that are not
// written keep the record's defaults, and an on-chip VCO's frequency limits,
// divider and driver current count as not used unless given, as they do for
// a VCO read from a library.

#include <filesystem>
#include <string>
#include <string_view>

class SynthChipContext;

bool ReadChipSource(std::string_view text, SynthChipContext& chip, std::string& error);
bool LoadChipSource(const std::filesystem::path& file, SynthChipContext& chip, std::string& error);

// Checks an authored record against what the rest of the program assumes of
// the chip family: a listed chip name, a transmitter's lack of a receiver,
// modulation codes and names, the highest data rate, and a noise model that
// gives finite levels. False with the reason in `error`.
bool CheckChipRecord(const SynthChipContext& chip, std::string& error);
