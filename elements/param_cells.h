#pragma once
// The two cells that a parameter puts into its row of the parameter list: the
// value text (column 1), a string view of the parameter's display text that
// opens an in-place editor, and the link or help icon (column 2), which passes
// clicks to the parameter.

#include "framework/data_flow.h"
#include "framework/param_list.h"

#include <cstdint>
#include <string>

class ELStringSubItem : public ELStringView, public EdListSubItem {
public:
    ELStringSubItem();

    // --- ELStringView.
    void SetSource(YAStringSource* newSource, int newKey) override;
    void SetText(const std::string& newText) override;
    std::string GetText() override { return text; }
    void ShowMessage(const ViewMessage& message) override;
    void HideMessage() override;
    // The model's word stays shown once the edit has ended; a refusal ends the
    // edit with the old value.
    void ShowOutcome(const ViewMessage& message, bool refused) override;
    void EndEdit() override;
    void ShowMessageBox(const std::string& message) override;
    // Hands a new text to the source; on refusal the cell keeps its old text.
    bool CommitText(const std::string& newText) override;
    int SetTextColor(std::uint32_t colour) override;
    int ResetTextColor() override;
    void Refresh() override;
    // A change repaints the cell: the green frame shows whether it may be typed into.
    void SetEditable(bool on) override;
    YAContextMenuHandler* GetContextMenuHandler() override { return ELStringView::GetContextMenuHandler(); }
    void SetBackColor(std::uint32_t colour);

    // --- EdListSubItem.
    bool HasTip() override;
    std::string GetTipText() override;
    void OnKey(int key) override;
    // Opens the editor that the source's edit kind asks for; a cell that is
    // not editable passes Return to its source instead.
    bool Activate(EdListModel& view) override;
    void Draw(qw::DeviceContext& dc) override;
    bool GetExportText(std::string& out) override {
        out = text;
        return true;
    }

    bool IsEditable() const { return (ELStringView::flags & kEditable) != 0; }

    std::string text;
    std::uint32_t textColour = kListWindowText;
    std::uint32_t backColour;
    std::int32_t dropRows = 10;

private:
    ViewMessage outcome_; // shown when the edit ends; empty text: none
    // The text the open text editor started with, when it is not the shown
    // text (a value shown rounded opens in full): handing it back unchanged
    // changes nothing.
    std::string editText_;
};

class ELIconSubItem : public EdListSubItem {
public:
    // Bits of `iconFlags`.
    static constexpr std::uint32_t kClickable = 0x1;
    static constexpr std::uint32_t kDrawn = 0x2;

    ELIconSubItem(YAStringSource* source, EdListRow* ownerRow);

    bool HasTip() override { return (flags & kHasTip) != 0; }
    std::string GetTipText() override;
    // A click on a clickable icon goes to the source as a click event.
    bool Activate(EdListModel& view) override;
    bool ActivatesOnClick() override { return true; }
    bool IsSelectable() override { return false; }
    void Draw(qw::DeviceContext& dc) override;
    void Refresh();
    // Shows a parameter's state: the icon of that index, made clickable, and a
    // tip when the parameter can be linked.
    void ShowState(std::int32_t index, bool linkable);

    std::int32_t key = 2;
    YAStringSource* source; // not owned; null once the parameter let go
    EdListRow* ownerRow;    // not owned
    std::int32_t iconIndex = 0;
    std::uint32_t iconFlags = 0;
};
