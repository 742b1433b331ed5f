#pragma once
// The loop-filter manager: the design's holder of its one loop filter. It
// owns a filter of the design's type (passive third order, active, or the
// chip's integrated filter), replaces it when the type changes, hands the
// schematic and tree notifications on to it, shows the type in a read-only
// choice and stores the filter in the design file.

#include "elements/el_model.h"
#include "elements/el_object.h"
#include "pll/loop_filter.h"

#include <cstdint>
#include <memory>

class DesignContext;
class QorSchematic;
class YASubSchematic;
namespace qw {
class Archive;
}

class ELO_LoopFilterManager : public ELObject {
public:
    // Filter types of the design specification.
    enum FilterType { kPassive = 1, kActive = 2, kIntegrated = 3 };
    static constexpr int kLoopFilterId = 1;

    // Starts with a passive filter (type 0 until the design sets its type) and
    // registers with the context.
    ELO_LoopFilterManager(YAWorkbookDocObject* document, DesignContext& context);
    ~ELO_LoopFilterManager() override;

    void Recompute(YARecalcManager*, int) override {}
    // "Loop Filter" follows the design; the list cannot change it.
    int UpdateFromView(int) override { return 0; }
    int OnTreeNotify(int event, int value) override;
    void OnListViewAttached(EdListModel* view) override;
    void SettleParameterStates() override;

    void AttachSchematicLabels(YASubSchematic* cell, int attach);
    // Replaces the filter by a new one of `type` (1, 2 or 3), which takes
    // over the loop design the user set on the old one; the same type keeps
    // the filter and its values. Any other type is refused (false) and
    // the current filter stays.
    bool SetFilterType(int type, int redraw);
    void RefreshChoice(int redraw);
    // WORD 1, reserved int32, filter type, reserved double, the filter's
    // record, the "Loop Filter" choice. Loading creates the stored type first.
    void Serialize(qw::Archive& ar);
    // The design's schematic (null when it has none), handed to every filter.
    void SetSchematic(QorSchematic* sheet);

    ELO_LoopFilter* Filter() const { return filter.get(); }

    DesignContext& context;
    std::int32_t filterType = 0;
    std::int32_t reserved1 = 0;
    // The loop bandwidth a new design's template set; kept for the design file.
    double reserved2 = 0.0;
    ELModel loopFilter;

private:
    std::unique_ptr<ELO_LoopFilter> MakeFilter(int type);
    void InstallFilter(std::unique_ptr<ELO_LoopFilter> next);

    YAWorkbookDocObject* documentObject; // the document the filters belong to
    std::unique_ptr<ELO_LoopFilter> filter;
    QorSchematic* schematic = nullptr;
};
