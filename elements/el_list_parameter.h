#pragma once
// What every parameter shown in a row of the parameter list shares, numeric
// or choice: the value cell that shows its text and the icon cell that shows
// its link state, the tips of both, the text and colour pushed to every view
// of it, whether those views may be edited, and binding to and letting go of
// a row. Each kind of parameter decides its own icon, colour and tips; this
// class only carries them to the cells.

#include "elements/el_variable.h"
#include "framework/context_menu.h"
#include "framework/data_flow.h"

#include <cstdint>
#include <string>

class ELIconSubItem;

class ELListParameter : public ELVariable, public YAStringSource, public YAContextMenuHandler {
public:
    // The icon tips of a linkable parameter in its three link states.
    static const char* const kLinkedTip;
    static const char* const kUnlinkedTip;

    explicit ELListParameter(std::string name = {});
    ~ELListParameter() override;

    // --- YAStringSource: the tips of the value cell (1: the template's tip)
    // and of the icon cell (2: the template's icon tip, else IconStateTip).
    int HasInfoText(int which) override;
    std::string GetInfoText(int which) override;
    int Notify(int, int) override { return 0; }
    // The parameter's own menu serves every view of it.
    YAContextMenuHandler* GetOwner() override { return this; }
    // Attaches the view; it may edit the value when ViewsEditable says so.
    void AttachView(ELStringView* view) override;

    ELIconSubItem* iconCell = nullptr; // owned by the row
    // Why the program put its own value in place of one the user had set,
    // or moved the user's value, shown in the value cell's tip until the
    // user sets a value again.
    std::string replacedNote;

protected:
    // The icon tip that the parameter's state gives; empty for none.
    virtual std::string IconStateTip() const = 0;
    // Whether a newly attached view may edit the value.
    virtual bool ViewsEditable() const = 0;

    // Replaces the row's cells by a value cell showing this parameter and an
    // icon cell drawn with `iconIndex`; the row shows `caption` and `help`.
    // False (and nothing bound) for a null row.
    bool BindRowCells(EdListRow* newRow, const std::string& caption, bool editable, bool digitStartsEdit,
                      int iconIndex);
    // Lets go of the row: the icon cell forgets the parameter, the row's own
    // value cells stop showing it (other views of it, in dialog boxes or on
    // schematics, keep showing it) and the row forgets its help and client.
    void ReleaseRow();
    void ForgetRowCells() override { iconCell = nullptr; }

    // Gives every view the display text `text` and repaints them.
    void PushText();
    // Shows `colour` in every view; the list's window text colour resets them.
    void ShowColour(std::uint32_t colour);
    void SetViewsEditable(bool on);
};
