/*
 * Implements the free text object: its binary record and text form, line splitting, measurement,
 * drawing and a single anchor handle. Construction, reading and AssignFrom set kTextExtentPending.
 * Draw or UpdateBounds then run Layout with the text's font selected, which measures the lines,
 * places the block by the alignment flags and clears the flag, so AreBoundsValid is true only
 * after a measurement. The font is looked up by role in the global font manager, and FontToUse
 * falls back to the default GUI font when no manager or role font exists.
 */
#include "drawing/draw_text.h"

#include "drawing/draw_rectangle.h"
#include "drawing/font_manager.h"
#include "drawing/selection.h"
#include "drawing/worksheet.h"
#include "framework/text_forms.h"
#include "platform/numbers.h"

#include <algorithm>
#include <istream>
#include <ostream>

YADrawText::YADrawText() = default;

YADrawText::YADrawText(qw::Point anchor, std::string text, int flags, qw::Colour colour, int fontRole)
    : anchor(anchor), textColour(colour), flags(flags | kTextExtentPending), text(std::move(text)) {
    SetFontRole(fontRole);
}

void YADrawText::SetFontRole(int role) {
    fontRole = role;
    const YAFontManager* manager = YAFontManager::Instance();
    // With no manager registered, or a role it does not know, `font` stays empty and drawing uses
    // the fallback font.
    const qw::Font* f = manager ? manager->GetFont(role) : nullptr;
    if (f) {
        font = *f;
    } else {
        font.reset();
    }
}

const qw::Font& YADrawText::FontToUse() const {
    // Built once, on the first call, and shared by every text without a role font.
    static const qw::Font fallback = qw::DefaultGuiFont();
    return font ? *font : fallback;
}

void YADrawText::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::Text);
        ar.WriteInt32(anchor.x);
        ar.WriteInt32(anchor.y);
        ar.WriteString(text);
        ar.WriteInt32(flags);
        ar.WriteUInt32(textColour);
        ar.WriteInt32(fontRole);
    } else {
        anchor.x = ReadDrawCoordinate(ar, "text anchor");
        anchor.y = ReadDrawCoordinate(ar, "text anchor");
        text = ar.ReadString();
        // Stored bounds are not trusted after reading: the pending bit and the cleared bounds
        // force a fresh measurement on the next Draw or UpdateBounds.
        flags = ar.ReadInt32() | kTextExtentPending;
        textColour = ar.ReadUInt32();
        SetFontRole(ar.ReadInt32());
        bounds = {};
    }
}

void YADrawText::WriteText(std::ostream& s) const {
    s << '{';
    DrawText::WriteInt(s, DrawTypeCode::Text);
    s << ' ';
    WritePointText(anchor, s);
    WriteStringText(text, s);
    DrawText::WriteInt(s, flags);
    s << ' ';
    DrawText::WriteInt(s, textColour);
    s << ' ';
    DrawText::WriteInt(s, fontRole);
    s << '}';
}

void YADrawText::ReadText(std::istream& s) {
    const char* word = "cptText";
    ReadPointText(anchor, s);
    ReadStringText(s, text);
    flags = DrawText::ReadInt(s, word) | kTextExtentPending;
    textColour = DrawText::ReadUInt(s, word);
    int role = DrawText::ReadInt(s, word);
    DrawText::ExpectClose(s, word);
    SetFontRole(role);
    bounds = {};
}

std::vector<std::string> YADrawText::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    bool inBreak = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            // Only the first break of a run ends a line. "a\r\nb" gives ["a", "b"], "a\n" gives
            // ["a", ""], and "\nx" gives ["", "x"].
            if (!inBreak) lines.push_back(std::move(current));
            current.clear();
            inBreak = true;
        } else {
            current += c;
            inBreak = false;
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

void YADrawText::Layout(qw::DeviceContext& dc) {
    long long width = 0, height = 0;
    if (flags & kTextSingleLine) {
        qw::Size extent = dc.GetTextExtent(text);
        width = extent.cx;
        height = extent.cy;
    } else {
        std::vector<std::string> lines = SplitLines(text);
        for (const std::string& line : lines) {
            // Empty lines are not measured, but they still count towards the height through
            // lines.size().
            if (line.empty()) continue;
            qw::Size extent = dc.GetTextExtent(line);
            // lineHeight starts from its stored value and is only raised, so a later layout with a
            // smaller font keeps the earlier, taller line height.
            lineHeight = std::max(lineHeight, extent.cy);
            width = std::max<long long>(width, extent.cx);
        }
        height = static_cast<long long>(lineHeight) * static_cast<long long>(lines.size());
    }
    // Texts made by the program always carry one flag of each group; without
    // one the text is placed as by default (left, standing on the anchor).
    long long x0 = anchor.x;
    if (flags & kTextLeft) {
        x0 = anchor.x;
    } else if (flags & kTextCentre) {
        x0 = anchor.x - width / 2;
    } else if (flags & kTextRight) {
        x0 = anchor.x - width;
    }
    // Bottom is the default: the block reaches height above the anchor. With anchor (50, 10),
    // width 100, height 40 and centre plus bottom flags, x0 = 0 and y0 = 50, giving bounds {0, 50,
    // 100, 10} before normalising.
    long long y0 = anchor.y + height;
    if (flags & kTextTop) {
        y0 = anchor.y;
    } else if (flags & kTextMiddle) {
        y0 = anchor.y + height / 2;
    }
    auto clampInt = [](long long v) {
        // The block is computed in 64 bits and clamped into the int range, so an anchor near the
        // limits cannot wrap.
        return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    bounds = qw::NormalizeRect({clampInt(x0), clampInt(y0), clampInt(x0 + width), clampInt(y0 - height)});
    flags &= ~kTextExtentPending;
}

void YADrawText::UpdateBounds(qw::DeviceContext& dc) {
    qw::Font old = dc.SelectFont(FontToUse());
    Layout(dc);
    dc.SelectFont(old);
}

void YADrawText::Draw(qw::DeviceContext& dc, bool erase) {
    qw::BkMode oldMode = dc.SetBkMode(qw::BkMode::Transparent);
    qw::Colour oldColour = dc.SetTextColor(erase ? qw::SystemWindowColour() : textColour);
    qw::Font oldFont = dc.SelectFont(FontToUse());
    // Layout runs after the font is selected, so the text is measured in the font it is drawn
    // with.
    if (flags & kTextExtentPending) Layout(dc);
    unsigned oldAlign = dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignTop);
    if (flags & kTextSingleLine) {
        dc.TextOut({bounds.left, bounds.bottom}, text);
    } else {
        long long y = bounds.bottom;
        for (const std::string& line : SplitLines(text)) {
            // Lines are stepped down from bounds.bottom by lineHeight, and empty lines still take
            // their step.
            if (!line.empty()) dc.TextOut({bounds.left, static_cast<int>(y)}, line);
            y -= lineHeight;
        }
    }
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

void YADrawText::DrawOutline(qw::DeviceContext& dc) {
    DrawHollowRectangle(dc, bounds, {qw::PenSolid, 0, qw::kBlack});
}

// The text handle shows the text itself while it moves, so no outline is
// drawn as feedback; without a selection the outline is the feedback.
int YADrawText::CreateHandles(SelectionManager* selection, bool) {
    if (!selection) return 1;
    selection->AppendHandle(std::make_unique<TextHandle>(selection, this, font ? &*font : nullptr));
    // Returns 2 when a handle was made and 1 otherwise.
    return 2;
}

std::unique_ptr<DrawObject> YADrawText::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new YADrawText(*this));
}

std::string YADrawText::Dump(bool withBounds) const {
    std::string s = withBounds ? FormatBoundsPrefix(*this) : std::string();
    return s + qw::CFormat("DrawText at (%d, %d) \"%s\"\n", anchor.x, anchor.y, text.c_str());
}

bool YADrawText::AssignFrom(const DrawObject& copy, CYADoc* worksheet) {
    const auto* other = dynamic_cast<const YADrawText*>(&copy);
    if (!other) return false;
    // The pending bit is masked out on both sides, so a copy that only awaits measurement does not
    // count as a change.
    bool changed = anchor != other->anchor || text != other->text || fontRole != other->fontRole ||
                   font != other->font || bounds != other->bounds || textColour != other->textColour ||
                   (flags & ~kTextExtentPending) != (other->flags & ~kTextExtentPending);
    anchor = other->anchor;
    text = other->text;
    fontRole = other->fontRole;
    font = other->font;
    bounds = other->bounds;
    textColour = other->textColour;
    // All fields are taken even when nothing changed, and the pending bit forces the text to be
    // remeasured.
    flags = other->flags | kTextExtentPending;
    if (changed && worksheet) worksheet->SetModifiedFlag(true);
    return changed;
}

void YADrawText::DragHandle(int handleType, qw::Point p) {
    if (handleType != 1) return;
    // Bounds move by the same delta as the anchor, so a drag needs no new measurement. Handle
    // types other than 1 are ignored.
    bounds = qw::OffsetRect(bounds, p.x - anchor.x, p.y - anchor.y);
    anchor = p;
}

void YADrawText::MoveHandle(int handleType, qw::Point p) {
    DragHandle(handleType, p);
}

void YADrawText::Offset(qw::Size delta) {
    anchor = {anchor.x + delta.cx, anchor.y + delta.cy};
    bounds = qw::OffsetRect(bounds, delta.cx, delta.cy);
}

void YADrawText::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType == 1 && out && count >= 1) out[0] = anchor;
}

int YADrawText::OnViewCommand(int command, int, const YADrawOptions* options) {
    if (command == ViewCommand::ApplyColours && options) textColour = options->textColour;
    return 0;
}
