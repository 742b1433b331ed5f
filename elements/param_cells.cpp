/*
 * Each ELStringSubItem is both a string view fed by a YAStringSource under a key and a list cell
 * that the list draws and activates. An edit begins in Activate, which opens the host's text or
 * choice editor and sets kEditorOpen. The editor hands its text to CommitText, which passes it on
 * through CommitToSource. A model word that arrives through ShowOutcome while the editor is open
 * is held until EndEdit shows it. Draw records in kTextTooWide whether the text fitted, and HasTip
 * and GetTipText read that bit, so the tip follows the last paint.
 */
#include "elements/param_cells.h"

#include "platform/ui_services.h"

#include <utility>

namespace {
constexpr std::uint32_t kFrameGreen = 0x00FF00;
} // namespace

ELStringSubItem::ELStringSubItem() : backColour(ListWindowColour()) {
    column = 1;
    align = kAlignCentre | kAlignVCentre;
}

void ELStringSubItem::SetSource(YAStringSource* newSource, int newKey) {
    ELStringView::SetSource(newSource, newKey);
    // The tip bit follows the new source, so a cell rebound to a source without info text loses
    // its tip.
    if (newSource && newSource->HasInfoText(newKey)) {
        EdListSubItem::flags |= kHasTip;
    } else {
        EdListSubItem::flags &= ~kHasTip;
    }
}

void ELStringSubItem::SetText(const std::string& newText) {
    text = newText;
    Refresh();
}

void ELStringSubItem::ShowMessage(const ViewMessage& message) {
    if (EdListModel* view = View())
        view->ShowInfoTip(rect, message, (ELStringView::flags & kEditorOpen) == 0);
}

void ELStringSubItem::HideMessage() {
    if (EdListModel* view = View()) view->HideInfoTip();
}

void ELStringSubItem::ShowOutcome(const ViewMessage& message, bool refused) {
    // A key that stepped the value opened no editor: the word shows at once.
    if (!(ELStringView::flags & kEditorOpen)) {
        ShowMessage(message);
        return;
    }
    // While an editor is open the word is kept for EndEdit. A refusal also sets kVetoed, which
    // CommitText checks once CommitToSource has returned.
    outcome_ = message;
    if (refused) ELStringView::flags |= kVetoed;
}

void ELStringSubItem::EndEdit() {
    editText_.clear();
    HideMessage();
    ELStringView::EndEdit();
    // kVetoed is cleared only after the base has ended the edit, so a veto never carries over to
    // the next edit. The held word is taken out with exchange so that it is shown once.
    ELStringView::flags &= ~kVetoed;
    if (outcome_.text.empty()) return;
    const ViewMessage shown = std::exchange(outcome_, ViewMessage());
    ShowMessage(shown);
}

void ELStringSubItem::ShowMessageBox(const std::string& message) {
    qw::MessageBox(message);
}

bool ELStringSubItem::CommitText(const std::string& newText) {
    // An unchanged text commits nothing and counts as accepted. So does the editor's full start
    // text handed back as it was: a value shown as 1.23 that opened as 1.2345 and comes back as
    // 1.2345 leaves the source untouched.
    if (newText == text || (!editText_.empty() && newText == editText_)) return true;
    std::string old = std::move(text);
    text = newText;
    if (!source) return true;
    // The source reads the new text from this view while it is marked; the
    // mark goes again whatever the answer, so that no later commit of another
    // view of the same source finds this one instead.
    if (CommitToSource()) return true;
    text = std::move(old);
    // The model refused the value as a whole: retyping will not change its
    // mind, so the edit ends with the old value and the model's word.
    if (ELStringView::flags & kVetoed) {
        Refresh();
        return true;
    }
    // This is false only when the source refused without a veto, and the old text is already back
    // in place.
    return false;
}

int ELStringSubItem::SetTextColor(std::uint32_t colour) {
    textColour = colour;
    Refresh();
    return 1;
}

int ELStringSubItem::ResetTextColor() {
    return SetTextColor(kListWindowText);
}

void ELStringSubItem::SetBackColor(std::uint32_t colour) {
    backColour = colour;
    Refresh();
}

void ELStringSubItem::Refresh() {
    // Repaints only a cell whose row exists and has been laid out; otherwise the call does
    // nothing.
    if (row && (row->state & EdListRow::kLaidOut)) InvalidateInView();
}

void ELStringSubItem::SetEditable(bool on) {
    const bool was = IsEditable();
    ELStringView::SetEditable(on);
    if (was != on) Refresh();
}

bool ELStringSubItem::HasTip() {
    // A tip may come after the cell was bound (a note on a replaced value).
    if (EdListSubItem::flags & (kTextTooWide | kHasTip)) return true;
    return source && source->HasInfoText(key);
}

std::string ELStringSubItem::GetTipText() {
    std::string info = source ? source->GetInfoText(key) : std::string();
    // When the text fitted at the last Draw, the tip is just the source's info. When it did not,
    // the full text comes first, then a blank line, then the info.
    if (!(EdListSubItem::flags & kTextTooWide)) return info;
    if (info.empty()) return text;
    return text + "\r\n\r\n" + info;
}

void ELStringSubItem::OnKey(int vkey) {
    if (!IsEditable() || !source) return;
    // The source handles the key as event kind 1, and kCommitting is set only for the length of
    // that call.
    ELStringView::flags |= kCommitting;
    source->HandleViewEvent(key, 1, vkey);
    ELStringView::flags &= ~kCommitting;
}

bool ELStringSubItem::Activate(EdListModel& view) {
    if (!IsEditable()) {
        if (source) source->HandleViewEvent(key, 1, qw::vk::Return);
        return true;
    }
    if (!source || !view.host) return true;
    // Edit kind 1 opens a text editor, 2 opens a fixed choice list and 3 opens a choice list that
    // can also be typed into. Any other kind opens nothing but still counts as handled.
    const int kind = source->GetEditKind();
    if (kind == 1) {
        ELStringView::flags |= kEditorOpen;
        std::string initial = text;
        // editText_ is set only when the source offers a start text that differs from the shown
        // one, so that CommitText can recognise it later.
        if (source->GetEditText(initial) && initial != text) editText_ = initial;
        view.host->OpenTextEditor(this, qw::NormalizeRect(rect), initial, align);
    } else if (kind == 2 || kind == 3) {
        EdListHost::ChoiceRequest request;
        request.selected = source->GetChoices(request.choices);
        request.editable = kind == 3;
        if (request.editable) request.initialText = source->GetText();
        const int cellHeight = rect.bottom - rect.top;
        // The drop box starts at the cell's top and is dropRows cells tall: a 20-pixel cell with
        // the default 10 rows gives a 200-pixel box.
        request.box = qw::NormalizeRect({rect.left, rect.top, rect.right, rect.top + dropRows * cellHeight});
        request.itemHeight = row ? row->height : cellHeight;
        request.dropRows = dropRows;
        ELStringView::flags |= kEditorOpen;
        view.host->OpenChoiceEditor(this, request);
    }
    return true;
}

void ELStringSubItem::Draw(qw::DeviceContext& dc) {
    std::string shown = text;
    int shownAlign = align;
    const int width = rect.right - rect.left - 2;
    if (dc.GetTextExtent(text).cx > width) {
        EdListSubItem::flags |= kTextTooWide;
        std::string alternate;
        if (source && source->GetAlternateText(alternate)) shown = alternate;
        // A text that still does not fit reads from its start, cut at its
        // end; the tip holds all of it.
        if (dc.GetTextExtent(shown).cx > width) {
            shown = ElideTextEnd(dc, shown, width - 3);
            // Elided text keeps only the vertical-centre bit and drops any horizontal alignment.
            // The text rect below is then inset 2 pixels on the left and 1 on the right.
            shownAlign = align & kAlignVCentre;
        }
    } else {
        EdListSubItem::flags &= ~kTextTooWide;
    }
    dc.SelectPen({qw::PenSolid, 0, qw::kWhite});
    dc.SelectBrush(qw::Brush::Solid(qw::kWhite));
    dc.Rectangle(rect);
    const qw::Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    dc.FillRect(inner, qw::Brush::Solid(backColour));
    dc.SetTextColor(textColour);
    const qw::Rect textRect =
        shownAlign == align ? inner : qw::Rect{inner.left + 2, inner.top, inner.right - 1, inner.bottom};
    DrawTextInRect(dc, textRect, shown, shownAlign);
    if (IsEditable() && row && (row->style & EdListModel::kFrameEditable)) {
        dc.SelectPen({qw::PenSolid, 0, kFrameGreen});
        dc.SelectBrush(qw::Brush::Hollow());
        dc.Rectangle(inner);
    }
}

// ---------------------------------------------------------------------------

ELIconSubItem::ELIconSubItem(YAStringSource* source, EdListRow* ownerRow)
    : source(source), ownerRow(ownerRow) {
    column = 2;
    if (source && source->HasInfoText(key)) flags |= kHasTip;
}

std::string ELIconSubItem::GetTipText() {
    return source ? source->GetInfoText(key) : std::string();
}

bool ELIconSubItem::Activate(EdListModel&) {
    if (!(iconFlags & kClickable) || !source) return false;
    // Event kind 2 marks a click. A non-clickable icon, or one whose source is gone, does not
    // handle the click.
    return source->HandleViewEvent(key, 2, 0) != 0;
}

void ELIconSubItem::Draw(qw::DeviceContext& dc) {
    if (iconFlags & kDrawn) DrawLinkIcon(dc, iconIndex, {rect.left, rect.top});
}

void ELIconSubItem::Refresh() {
    if (ownerRow && (ownerRow->state & EdListRow::kLaidOut)) InvalidateInView();
}

void ELIconSubItem::ShowState(std::int32_t index, bool linkable) {
    iconIndex = index;
    Refresh();
    if (!(iconFlags & kClickable)) {
        iconFlags |= kClickable;
        Refresh();
    }
    if (linkable) EnableTip();
}
