#pragma once
// The analyser's limit line on its own axis, and the check of a trace against
// it. The axis is the offset from the carrier; a mask whose table holds
// absolute frequencies (the table kind) is laid over the carrier's band and
// moved onto the offsets, so that it is drawn and checked where the trace is.

#include "elements/spectrum_masks.h"
#include "link/spectrum_engine.h"

#include <vector>

// The limit line over first .. last (offsets, Hz) as triples (x, level
// arriving, level leaving); false when the mask draws nothing there.
bool BuildAnalyserLimitLine(const LibSpecAnMask& mask, double first, double last, std::vector<double>& line);

// The number of trace points above the limit line (a point exactly on it
// passes); between two triples the limit runs straight from the level leaving
// the first to the level arriving at the second. Points outside the line's
// reach are not checked.
int CountMaskViolations(const TraceData& trace, const std::vector<double>& line);
