#pragma once
// The seven standard worksheets of a design, each built by its own builder:
// plots, text frames and schematic frames placed on a page and bound by name
// ("SYNC.AutoCorrelation") to results of the model objects. The worksheets
// are not stored in the design file; every opened design builds them anew.
//
// Rectangles are (left, top, right, bottom) in worksheet units (0.1 mm) with
// y growing upwards, so the rows of a sheet go to negative y.

#include <string>
#include <vector>

class QuenwickDoc;

// The sheet names in the order BuildWorksheets adds them.
const std::vector<std::string>& StandardWorksheetNames();
// The sheets that a transmitter-only design hides.
bool IsReceiverOnlySheet(const std::string& name);

void BuildSchematicSheet(QuenwickDoc& doc);
void BuildLinkSheet(QuenwickDoc& doc);
void BuildPllSheet(QuenwickDoc& doc);
void BuildTxSpecSheet(QuenwickDoc& doc);
void BuildPacketSheet(QuenwickDoc& doc);
void BuildSyncSheet(QuenwickDoc& doc);
void BuildPowerSheet(QuenwickDoc& doc);
// All seven in order.
void BuildStandardWorksheets(QuenwickDoc& doc);
