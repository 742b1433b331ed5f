#pragma once
// Small helpers that the link model objects share: declaring parameters,
// showing and hiding their list rows, the reload test of a recalculation,
// reading a number of another model object by name, and standing warnings.

#include "elements/el_double.h"
#include "elements/el_model.h"
#include "elements/el_object.h"
#include "link/link_design_context.h"

#include <initializer_list>
#include <string>

class DesignSpecification;
class PlotSchematic;
class YASubSchematic;

namespace linkmodel {

// Ids above this are the template's own rows and are always accepted.
constexpr int kTemplateIds = 65536;

// Shows or hides the parameter's list row when it has one. True when the
// row's visibility changed.
bool ShowRow(ELVariable& parameter, bool shown);
// The same for a row the template created, found by name; false without one.
bool ShowRow(ELObject& object, const char* name, bool shown);
// Lays the object's attached list out again.
void RelayoutRows(ELObject& object);

// Makes `user` follow each model object of `kinds` that the design has,
// every aspect, with hint 1; a missing object is passed over.
void FollowModels(YADataUser& user, const DesignContext& context,
                  std::initializer_list<DesignContext::Model> kinds);

// A new design, edited properties or Recalc All: the models reload their
// inputs from the design record.
bool ReloadRequested(const DesignSpecification& spec);

// For the objects only a receiver needs, after a reload: in a
// transmitter-only design the object is disabled (`disabledBit` set in
// `flags`) and its heading row hidden, otherwise enabled with the row shown.
// True when disabled.
bool DisableWithoutReceiver(ELObject& object, ELModel& heading, int& flags, int disabledBit,
                            const DesignSpecification& spec);

// The numeric parameter `name` of another registered model object (through
// the data-flow part it registered), or null.
ELDouble* FindNumber(const DesignContext& context, DesignContext::Model kind, const char* name);
double NumberOr(const DesignContext& context, DesignContext::Model kind, const char* name, double fallback);

// One standing warning after a run: counted, written to the log and the log
// shown. Never a message box: without a log only the count grows.
void ReportWarning(YADataSource& source, int messageId);
// A message found while recomputing, written to the run's log (no box).
void LogLine(YARecalcManager* context, const std::string& text);

// Sets a calculated value unless the user entered one.
void SetCalculated(ELDouble& parameter, double value);

// The worksheet frame that draws an object's diagram, and the load of its
// drawing that the object last attached its value labels to: the frame loads
// a fresh copy (without labels) whenever the diagram's name changes.
struct SchematicFrame {
    PlotSchematic* plot = nullptr; // not owned
    int labelledLoad = -1;

    // A new frame, or none: whatever it shows is still to be labelled.
    void Bind(PlotSchematic* frame) {
        plot = frame;
        labelledLoad = -1;
    }
    // The frame's drawing when it has one without the labels, else null.
    YASubSchematic* UnlabelledCell() const;
    // The labels are on the drawing the frame shows now.
    void MarkLabelled();
};

} // namespace linkmodel
