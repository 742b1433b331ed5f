#pragma once
// The base of the design parameters, numeric (ELDouble) and choice (ELModel):
// a node of the object tree that knows the template entry describing it, the
// owner asked before every user change (the data-source part of its model
// object), its number with that owner, and the row of the parameter list that
// shows it.

#include "framework/object_tree.h"
#include "framework/param_list.h"

#include <cstdint>
#include <string>

class ELTemplate;
class YAUpdateSource;

class ELVariable : public YASymbol, public EdListRowClient {
public:
    // Bits of `taskState`.
    static constexpr std::uint32_t kTaskMarked = 0x1;
    static constexpr std::uint32_t kTaskExpanded = 0x2;
    // Tree notifications of the task mode.
    static constexpr int kNotifyTaskMark = 0x6E;
    static constexpr int kNotifyTaskEnded = 0x6F;
    static constexpr int kNotifyTaskExpand = 0x70;
    // Ids that a template gives the parameters it creates start above this.
    static constexpr int kTemplateIdBase = 0x10000;

    explicit ELVariable(std::string name = {});
    ~ELVariable() override;

    int IsVariable() const override { return 1; }
    // The task notifications: mark the row, end the task, expand for a task.
    int OnTreeNotify(int code, int value) override;

    // False (with a "Variable \"name\" must be defined" line appended) when a
    // required parameter has no value.
    virtual bool CheckDefined(std::string& messages) = 0;
    virtual bool IsUnset() = 0;
    virtual void SetModifiedMark(int value) = 0;
    // Shows the parameter in a row: the row's cells are replaced by the
    // parameter's value and icon cells.
    virtual void BindListRow(EdListRow* newRow) = 0;
    // Expands or collapses the row as the current task asks (with `relayout`),
    // and marks it for the task when it is shown.
    virtual void UpdateRowState(bool relayout);
    virtual void DetachListRow() = 0;
    // The id of the selected entry of a choice; -1 for a number.
    virtual int GetSelectedId() = 0;
    virtual void BindTemplate(ELTemplate* entry, int reset) = 0;
    virtual void SetEditable(bool on) = 0;
    virtual int SetValueText(const std::string& text) {
        (void)text;
        return 0;
    }
    virtual int GetValueText(std::string& out) {
        (void)out;
        return 0;
    }
    // Sets a value as the user's without asking the owner; 0 when the
    // parameter holds no number.
    virtual int SetUserValue(double x) {
        (void)x;
        return 0;
    }
    virtual int GetDouble(double& out) {
        (void)out;
        return 0;
    }
    virtual void InitFromTemplate() = 0;

    // The row went away with its list: forget it and its cells.
    void OnRowDestroyed(EdListRow* gone) override;

    ELTemplate* templateEntry = nullptr; // not owned
    YAUpdateSource* owner = nullptr;     // not owned
    std::int32_t parameterId = -1;
    EdListRow* row = nullptr; // owned by the list
    std::uint32_t taskState = 0;

protected:
    // Forgets the cells of the row without touching them.
    virtual void ForgetRowCells() = 0;
    void SetTaskMark(bool on);
};

// Sets the value of a parameter found by name as the user's value; 0 when
// `symbol` is not a parameter or holds no number.
int SetELVariableValue(double x, YASymbol* symbol);
