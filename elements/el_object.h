#pragma once
// The base of every model object of a design (the PLL, the VCO, the loop
// filters, the analyses, the transmitter, receiver, link budget ...): a named
// node of the object tree whose children are its parameters and results, a
// data source and user of the recalculation graph, and an object of its
// workbook document. It binds itself to the object template of its name, whose
// links create, bind and lay out its parameters, and shows them in a parameter
// list.
//
// The protocol every model object follows:
//  1. Its constructor declares the parameters as members, gives each its name,
//     this object's data-source part as owner and an id 1, 2, 3 ..., and adds
//     it with AddChildNotOwned; then it creates its results.
//  2. The document calls BindTemplate: the template's entries bind the declared
//     parameters and create the ones the object did not declare (ids from
//     0x10001 up).
//  3. UpdateFromView(parameterId) is asked before a user change takes effect:
//     the object checks it, reports it with NotifyChanged and returns 1, or
//     shows why not and returns 0 (the parameter then keeps its old state).
//  4. HandleViewEvent(parameterId, kind, value) hears keys and icon clicks first
//     (returning non-zero takes them), "Not Used" changes (kind 4) and clicks on
//     icons marked for the owner (kind 5).
//  5. Notify(parameterId, 1) comes from a choice that controls template blocks;
//     the base shows the rows of the selected blocks.
//  6. UpdateParameterStates sets the parameters' states after the rows changed.
//  7. Recompute writes program values with SetCalculatedValue and
//     SetCalculatedChoice, leaving the user's values in place, and fills the
//     results.

#include "elements/template_links.h"
#include "framework/results.h"
#include "framework/workbook_object.h"

#include <memory>
#include <string>

class EdListModel;
class ELObjTemplate;
class ELObjTemplateManager;

class ELObject : public YAResultsSource, public YAWorkbookDocObject {
public:
    // `document` is the workbook document's own object part; the data source
    // registers with its recalculation manager.
    ELObject(std::string keyword, YAWorkbookDocObject* document);
    // Removes the object's rows from a list that still shows them.
    ~ELObject() override;

    // Gives a parameter its name, this object's data-source part as owner and
    // its id, and links it into the object's tree; the object keeps ownership.
    void DeclareParameter(ELVariable& parameter, const char* name, int id);

    YAResult* CreateResult(int, const YARange*) override { return nullptr; }
    int OnTreeNotify(int, int) override { return 0; }

    // True when every parameter that is shown is defined; otherwise one
    // "Variable ... must be defined" line per undefined parameter.
    virtual bool CheckParametersDefined(std::string& messages);
    // Re-applies the template to the shown parameters (their defaults come
    // back), re-lays out the list and, with a non-zero mode, recalculates all.
    virtual void RefreshFromTemplate(int recalcMode);
    virtual void OnTemplateRefreshed() {}
    // Called after every change of the rows' visibility.
    virtual void UpdateParameterStates() {}
    virtual void OnTemplateBound() {}
    virtual void OnListViewAttached(EdListModel* view) { (void)view; }
    // For a design without a parameter list (printed from the command line,
    // made in a test or a bench): settles the parameters as attaching a list
    // would, the selected blocks' entries in force and UpdateParameterStates
    // run, so that a recalculation reads the same states either way. Objects
    // that show others' rows inside their block settle those too. Does
    // nothing while a list shows the object.
    virtual void SettleParameterStates();

    // --- YADataSource: the base refuses every parameter change.
    int UpdateFromView(int parameterId) override { return parameterId == -1 ? 1 : 0; }
    int HandleViewEvent(int, int, int) override { return 0; }
    // Kind 1 from a choice that controls blocks: shows the selected blocks' rows.
    int Notify(int parameterId, int kind) override;
    int HasInfoText(int) override { return 0; }
    std::string GetInfoText(int) override { return {}; }
    int ReportStandingWarnings() override { return 0; }
    int Validate(int) override { return 1; }
    int FillResult(YAResult*, int) override { return 0; }
    void Recompute(YARecalcManager*, int) override {}

    // Binds the object template named exactly like the object, from `manager`
    // or, with null, the application's template manager; rebuilds the links.
    void BindTemplate(ELObjTemplateManager* templates = nullptr);
    void RebuildTemplateLinks();
    // With a view: adds the object's rows under the row `rowIndex` (ignored
    // while another view shows them). With null: removes the rows.
    void AttachListView(int rowIndex, EdListModel* view);

    ELObjTemplate* objectTemplate = nullptr; // not owned
    std::unique_ptr<ELTemplateBlockLink> blockLink;
    EdListModel* listView = nullptr; // not owned
    int rowIndex = 0;
    int nextParameterId = 0x10000;
};
