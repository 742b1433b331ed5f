/*
 * Implements two rectangle drawing objects on a worksheet, each bound to a named workbook result.
 * The plot frame makes a PlotDocument and forwards layout, drawing, the marker handle and the
 * context menu to it. The text frame links itself to a formatted text result as a data user and
 * draws its lines at tab stops, or the errors of a run that stopped. Both bind in the constructor,
 * or wait for SetLink while the workbook's set-up is due or after loading from an archive
 * (bindOnLink_). Repaints go through the worksheet's view link, and handle moves rely on
 * SaveOrigin storing the frame before MoveHandle compares against it.
 */
#include "drawing/plot_frames.h"

#include "drawing/doc_context_menu.h"
#include "drawing/plot_document.h"
#include "drawing/selection.h"
#include "drawing/worksheet.h"
#include "drawing/worksheet_view_link.h"
#include "framework/recalc_manager.h"
#include "framework/results.h"
#include "framework/text_forms.h"
#include "framework/workbook_doc.h"
#include "platform/archive.h"
#include "platform/record_version.h"

#include <ostream>

namespace {

WorksheetViewLink* LinkOf(const CYADoc* worksheet) {
    return worksheet ? worksheet->viewLink : nullptr;
}

// The worksheet's workbook comes first; the options' workbook serves while no worksheet is linked.
CYAWorkbookDoc* WorkbookOf(const CYADoc* worksheet, const YADrawOptions* options = nullptr) {
    if (worksheet && worksheet->workbook) return worksheet->workbook;
    return options ? options->workbook : nullptr;
}

void DrawDottedOutline(const qw::Rect& f, qw::DeviceContext& dc) {
    const qw::Pen old = dc.SelectPen({qw::PenDot, 1, kDragOutlineColour});
    DrawRectangleEdges(dc, f);
    dc.SelectPen(old);
}

// A copy's frame has moved: the frame lays itself out again and repaints
// where the copy was and where it is now.
template <class Invalidate>
void FollowCopysFrame(YADrawRectangle& r, const DrawObject& copy, Invalidate invalidate) {
    const auto* other = dynamic_cast<const YADrawRectangle*>(&copy);
    // Nothing happens for a copy that is not a rectangle or whose frame equals this one.
    if (!other || other->frame == r.frame) return;
    r.RecalcBounds();
    invalidate(other->bounds);
    invalidate(r.bounds);
}

// The frame's own handles leave the frame where it is; the rectangle's lay it
// out again and repaint where it was (at the last SaveOrigin) and where it is
// now.
template <class Invalidate>
void MoveFrameHandle(YADrawRectangle& r, int handleType, qw::Point p, const qw::Rect& savedFrame,
                     Invalidate invalidate) {
    r.DragHandle(handleType, p);
    // Handles at or past kFirstOwnHandle return here without relayout.
    if (handleType >= YADrawRectangle::kFirstOwnHandle) return;
    r.RecalcBounds();
    // FrameBounds of the frame saved by SaveOrigin rebuilds the bounds it had then; nothing is
    // repainted when the frame did not move.
    if (r.frame != savedFrame) {
        invalidate(FrameBounds(savedFrame));
        invalidate(r.bounds);
    }
}

} // namespace

// --- Plot frame ---------------------------------------------------------------

PlotDocContext::PlotDocContext(const YADrawOptions& options, const std::string& name,
                               const std::string& plotTitle, int helpId)
    : YADrawRectangle(options), worksheet(options.worksheet), resultName(name), title(plotTitle) {
    // The plot is shared with any copies of the frame, but only this frame is its owner.
    // AddTracesByName may only queue the name while the workbook's set-up is due.
    plot = std::make_shared<PlotDocument>(plotTitle);
    plot->owner = this;
    plot->helpId = helpId;
    plot->AddTracesByName(resultName, WorkbookOf(worksheet, &options));
}

// Leaves plot null; loading a record makes one.
PlotDocContext::PlotDocContext() = default;

// The copy shares the plot while the original stays its owner, so OwnsPlot is false for the copy.
PlotDocContext::PlotDocContext(const PlotDocContext& other)
    : YADrawRectangle(other), worksheet(other.worksheet), plot(other.plot), savedFrame(other.savedFrame),
      centreX(other.centreX), centreY(other.centreY), resultName(other.resultName), title(other.title) {}

PlotDocContext::~PlotDocContext() {
    // Only the owning frame clears the back-pointer, so Refresh stops calling into a frame that is
    // gone.
    if (OwnsPlot()) plot->owner = nullptr;
}

bool PlotDocContext::OwnsPlot() const {
    return plot && plot->owner == this;
}

void PlotDocContext::InvalidateBounds(const qw::Rect& rect) const {
    // Falls back to the plot's worksheet when the frame has none yet.
    if (WorksheetViewLink* link = LinkOf(worksheet ? worksheet : (plot ? plot->worksheet : nullptr)))
        link->InvalidateLogical(rect);
}

void PlotDocContext::InvalidatePlot() {
    InvalidateBounds(bounds);
}

void PlotDocContext::SetLink(CYADoc* ws) {
    // A worksheet the frame already has is kept, but the plot's worksheet is always replaced.
    if (!worksheet) worksheet = ws;
    if (plot) {
        plot->worksheet = ws;
        // A frame loaded from an archive binds its traces here, once, because the workbook is
        // unknown while loading.
        if (bindOnLink_) {
            bindOnLink_ = false;
            plot->AddTracesByName(resultName, WorkbookOf(ws));
        }
        if (plot->HasPendingNames()) plot->ResolvePendingTraces();
    }
    // Runs after binding so that layout uses the newly linked view.
    RecalcBounds();
}

void PlotDocContext::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::PlotFrame);
        StoreRecord(DrawTypeCode::PlotFrame, ar);
        ar.WriteUInt16(1);
        ar.WriteUInt32(0);
        ar.WriteString(resultName);
        ar.WriteString(title);
        ar.WriteInt32(penWidth);
        ar.WriteInt32(penStyle);
        ar.WriteUInt32(lineColour);
        // The zero written here is read back as plotFollows, so a stored frame never carries the
        // plot's own record.
        ar.WriteUInt32(0); // the plot's own record is not stored
        return;
    }
    ar.ReadUInt16(); // the rectangle's own copy of the type code
    LoadFields(ar, "frame");
    qw::ReadRecordVersion(ar, 1, "plot frame record");
    ar.ReadUInt32(); // reserved
    resultName = ar.ReadString();
    title = ar.ReadString();
    penWidth = ReadDrawCoordinate(ar, "pen width");
    penStyle = ar.ReadInt32();
    lineColour = ar.ReadUInt32();
    const std::uint32_t plotFollows = ar.ReadUInt32();
    // Loading into an existing frame keeps its plot; a new plot binds its traces later in SetLink.
    if (!plot) {
        plot = std::make_shared<PlotDocument>(title);
        plot->owner = this;
        bindOnLink_ = true;
    }
    if (plotFollows != 0) plot->Serialize(ar);
    RecalcBounds();
}

void PlotDocContext::WriteText(std::ostream& stream) const {
    WriteTextAs(DrawTypeCode::PlotFrame, stream);
}

void PlotDocContext::Draw(qw::DeviceContext& dc, bool erase) {
    // Erasing only requests a repaint of the bounds.
    if (erase) {
        InvalidatePlot();
        return;
    }
    if (!plot) return;
    // Layout runs only when set-up has marked it pending.
    if (plot->layoutPending) plot->Layout(dc, bounds);
    plot->DrawPlot(dc);
}

void PlotDocContext::DrawOutline(qw::DeviceContext& dc) {
    DrawDottedOutline(frame, dc);
}

int PlotDocContext::CreateHandles(SelectionManager* selection, bool placing) {
    // The marker handle exists only while the marker is enabled.
    if (selection && plot && plot->markerEnabled) {
        // The sums are taken in 64 bits: left and right of 2,000,000,000 each add to
        // 4,000,000,000, beyond int32, before halving back into range.
        centreX = static_cast<std::int32_t>((0LL + frame.left + frame.right) / 2);
        centreY = static_cast<std::int32_t>((0LL + frame.top + frame.bottom) / 2);
        selection->AppendHandle(std::make_unique<PlotMarkerHandle>(this, &plot->marker, selection));
    }
    YADrawRectangle::CreateHandles(selection, placing);
    return 1;
}

// The clone shares the plot and does not own it.
std::unique_ptr<DrawObject> PlotDocContext::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new PlotDocContext(*this));
}

bool PlotDocContext::AssignFrom(const DrawObject& copy, CYADoc* ws) {
    const auto* other = dynamic_cast<const PlotDocContext*>(&copy);
    // A copy of another type, or one whose style TakeStyle rejects, changes nothing.
    if (!other || !TakeStyle(*other)) return false;
    if (ws) ws->SetModifiedFlag(true);
    RecalcBounds();
    return true;
}

void PlotDocContext::OnBoundsChanged(const DrawObject& copy, CYADoc*) {
    FollowCopysFrame(*this, copy, [this](const qw::Rect& r) { InvalidateBounds(r); });
}

bool PlotDocContext::HitTest(qw::Point p, int) const {
    // The tolerance is ignored; a hidden plot is never hit.
    return plot && plot->plotVisible && qw::PtInRect(bounds, p);
}

void PlotDocContext::SaveOrigin(int, qw::Point) {
    savedFrame = frame;
}

void PlotDocContext::MoveHandle(int handleType, qw::Point p) {
    MoveFrameHandle(*this, handleType, p, savedFrame, [this](const qw::Rect& r) { InvalidateBounds(r); });
}

void PlotDocContext::DragHandle(int handleType, qw::Point p) {
    // Frame handles go to the rectangle, the marker handle moves the marker, and other own handles
    // do nothing.
    if (handleType < kFirstOwnHandle) {
        YADrawRectangle::DragHandle(handleType, p);
    } else if (handleType == kMarkerHandle && plot) {
        plot->marker.DragTo(p);
    }
}

void PlotDocContext::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    if (handleType < kFirstOwnHandle) {
        YADrawRectangle::GetHandlePoints(handleType, out, count);
    } else if (handleType == kMarkerHandle && plot && out && count > 0) {
        // Only one point is written for the marker handle, whatever count is.
        out[0] = {plot->marker.handleX, plot->marker.handleY};
    }
}

std::unique_ptr<YAContextMenuHandler> PlotDocContext::GetContextMenuHandler(CYAView* view) {
    if (!view || !plot) return nullptr;
    // The handler sends menu commands to the plot document.
    return std::make_unique<YADocContextMenuHandler>(view, plot.get());
}

bool PlotDocContext::OnContextMenu(qw::Point screenPoint, CYAView*) {
    // The menu needs the frame's own worksheet link, not the plot's.
    WorksheetViewLink* link = LinkOf(worksheet);
    if (!plot || !link) return false;
    link->TrackContextMenu(PlotDocument::ContextMenu(), screenPoint);
    return true;
}

void PlotDocContext::RecalcBounds() {
    bounds = FrameBounds(frame);
    if (!plot) return;
    WorksheetViewLink* link = LinkOf(worksheet ? worksheet : plot->worksheet);
    if (!link) return;
    // Without a view or a prepared context, layout waits for a Draw with layoutPending set.
    if (std::unique_ptr<qw::DeviceContext> dc = link->CreatePreparedContext()) plot->Layout(*dc, bounds);
}

// --- Text frame -----------------------------------------------------------------

PlotFormattedText::PlotFormattedText(const YADrawOptions& options, const std::string& name)
    : YADrawRectangle(options), worksheet(options.worksheet), resultName(name) {
    CYAWorkbookDoc* workbook = WorkbookOf(worksheet, &options);
    // While set-up is due the workbook is kept and bound in SetLink; Bind ignores a null workbook.
    if (workbook && workbook->setUpDue) {
        pendingWorkbook = workbook;
    } else {
        Bind(workbook);
    }
}

PlotFormattedText::PlotFormattedText() = default;

// The data-user base starts out new rather than copied, so the clone has no link of its own and
// reads the original's result pointer.
PlotFormattedText::PlotFormattedText(const PlotFormattedText& other)
    : YADrawRectangle(other), YADataUser(), worksheet(other.worksheet),
      pendingWorkbook(other.pendingWorkbook), result(other.result), helpId(other.helpId),
      savedFrame(other.savedFrame), resultName(other.resultName), secondText(other.secondText),
      tabCount(other.tabCount), tabStops(other.tabStops) {}

PlotFormattedText::~PlotFormattedText() = default;

void PlotFormattedText::Bind(CYAWorkbookDoc* workbook) {
    if (!workbook) return;
    YAResult* found = workbook->ResolvePath(resultName, nullptr);
    if (!found) return;
    // The frame is linked even when the result found is not a formatted text result; result is
    // then null and nothing is drawn.
    YADataLink::Connect(this, found, 0xFFFFFFFFu, 1);
    linked_ = true;
    result = dynamic_cast<YAFormattedTextResult*>(found);
}

YAFormattedTextResult* PlotFormattedText::LiveResult() const {
    // The frame's link goes when the result is destroyed; a clone shares the
    // result of its original without a link of its own.
    if (linked_ && inputs == nullptr) return nullptr;
    return result;
}

void PlotFormattedText::InvalidateBounds(const qw::Rect& rect) const {
    if (WorksheetViewLink* link = LinkOf(worksheet)) link->InvalidateLogical(rect);
}

void PlotFormattedText::InvalidateFrame() {
    InvalidateBounds(bounds);
}

// Recomputing only repaints; the text is read from the result at draw time.
void PlotFormattedText::Recompute(YARecalcManager*, int) {
    InvalidateFrame();
}

void PlotFormattedText::OnInputFailed() {
    InvalidateFrame();
}

// Stale means the result's manager reports that its last run stopped.
bool PlotFormattedText::ShowsStaleText() const {
    const YAFormattedTextResult* r = LiveResult();
    return r && r->manager && r->manager->LastRunStopped();
}

int PlotFormattedText::OnViewCommand(int command, int, const YADrawOptions*) {
    // Only a change of run outcome is handled; it returns 1, and every other command returns 0.
    if (command != ViewCommand::RunOutcomeChanged) return 0;
    InvalidateFrame();
    return 1;
}

std::string PlotFormattedText::CopiedText() const {
    std::string text;
    // A stale or missing result copies an empty string; each line ends in CR LF.
    if (const YAFormattedTextResult* r = ShowsStaleText() ? nullptr : LiveResult())
        for (const YATextLine& line : r->lines) text += line.text + "\r\n";
    return text;
}

void PlotFormattedText::CopyText() {
    if (WorksheetViewLink* link = LinkOf(worksheet)) link->AddClipboardText(CopiedText());
}

void PlotFormattedText::SetLink(CYADoc* ws) {
    if (!worksheet) worksheet = ws;
    // A workbook kept from construction wins over one looked up through the worksheet; bindOnLink_
    // is cleared either way, so a loaded frame binds at most once.
    if (pendingWorkbook) {
        CYAWorkbookDoc* workbook = pendingWorkbook;
        pendingWorkbook = nullptr;
        Bind(workbook);
    } else if (bindOnLink_) {
        Bind(WorkbookOf(ws));
    }
    bindOnLink_ = false;
    RecalcBounds();
}

void PlotFormattedText::Serialize(qw::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteUInt16(DrawTypeCode::FormattedTextFrame);
        StoreRecord(DrawTypeCode::FormattedTextFrame, ar);
        ar.WriteUInt16(2);
        ar.WriteUInt32(0);
        ar.WriteString(resultName);
        ar.WriteString(secondText);
        ar.WriteInt32(penWidth);
        ar.WriteInt32(penStyle);
        ar.WriteUInt32(lineColour);
        ar.WriteInt32(helpId);
        // A negative count is written as 0 and a larger one as kMaxTabStops, with only that many
        // stops written.
        const int count = tabCount < 0 ? 0 : tabCount > kMaxTabStops ? kMaxTabStops : tabCount;
        ar.WriteInt32(count);
        for (int i = 0; i < count; ++i) ar.WriteInt32(tabStops[i]);
        return;
    }
    ar.ReadUInt16(); // the rectangle's own copy of the type code
    LoadFields(ar, "frame");
    // Accepts versions up to 2; a version 1 record has no tab table and leaves tabCount at 0.
    const std::uint16_t version = qw::ReadRecordVersion(ar, 2, "text frame record");
    ar.ReadUInt32(); // reserved
    resultName = ar.ReadString();
    secondText = ar.ReadString();
    penWidth = ReadDrawCoordinate(ar, "pen width");
    penStyle = ar.ReadInt32();
    lineColour = ar.ReadUInt32();
    helpId = ar.ReadInt32();
    // Cleared before reading, so a malformed count leaves no stops from before.
    tabCount = 0;
    if (version >= 2) {
        // Exactly the stops the record holds; a count the frame cannot hold
        // would leave stops behind in the stream or overrun the table.
        const std::int32_t count = ar.ReadInt32();
        if (count < 0 || count > kMaxTabStops) ar.Malformed("text frame tab count");
        for (int i = 0; i < count; ++i) tabStops[i] = ar.ReadInt32();
        tabCount = count;
    }
    bindOnLink_ = true;
    RecalcBounds();
}

void PlotFormattedText::WriteText(std::ostream& stream) const {
    WriteTextAs(DrawTypeCode::FormattedTextFrame, stream);
}

namespace {

// The words of `text` in lines no wider than `width` (logical units) in the
// selected font; a word wider than that stands on a line of its own.
std::vector<std::string> WrapToWidth(qw::DeviceContext& dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // Splits on single spaces: "a  b" yields "a", an empty word that is skipped, then "b".
        const std::size_t space = text.find(' ', begin);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        const std::string word = text.substr(begin, end - begin);
        begin = end + 1;
        if (word.empty()) continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        // The first word of a line is always placed, however wide.
        if (!line.empty() && dc.GetTextExtent(longer).cx > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

void PlotFormattedText::DrawNotAnalysed(qw::DeviceContext& dc, const YAFormattedTextResult& r) {
    const qw::Rect f = qw::NormalizeRect(frame);
    // The heading ends in a colon when errors follow; with no errors it becomes one sentence
    // ending in a full stop.
    std::vector<std::string> paragraphs{"The design could not be analysed:"};
    if (r.manager)
        paragraphs.insert(paragraphs.end(), r.manager->LastRunErrors().begin(),
                          r.manager->LastRunErrors().end());
    if (paragraphs.size() == 1) paragraphs[0] = "The design could not be analysed.";
    // SaveDC and RestoreDC undo the clip, font and alignment together.
    dc.SaveDC();
    dc.IntersectClipRect(f);
    dc.SelectFont(qw::Font{r.normalFont.face, r.normalFont.height, r.normalFont.weight});
    dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignBottom);
    // Each line takes the font height plus 5. In a frame 100 units tall with height 25, lines sit
    // at 75, 50, 25 and 0 below the upper edge, and a fifth line would fall outside and is not
    // drawn.
    const int height = r.normalFont.height + 5;
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs)
        for (std::string& line : WrapToWidth(dc, paragraph, f.right - f.left))
            lines.push_back(std::move(line));
    // Whole lines only, from the upper edge (y grows upwards).
    for (std::size_t i = 0; i < lines.size() && f.bottom - static_cast<int>(i + 1) * height >= f.top; ++i)
        dc.TextOut({f.left, f.bottom - static_cast<int>(i + 1) * height}, lines[i]);
    dc.RestoreDC();
}

void PlotFormattedText::Draw(qw::DeviceContext& dc, bool erase) {
    const YAFormattedTextResult* r = LiveResult();
    // No result, or a hidden frame, draws and erases nothing.
    if (!r || (r->plotFlags & YAResult::kFrameHidden)) return;
    if (erase) {
        InvalidateFrame();
        return;
    }
    // No figure of a text the design could not compute: what stopped it instead.
    if (ShowsStaleText()) {
        DrawNotAnalysed(dc, *r);
        return;
    }
    const qw::Rect f = qw::NormalizeRect(frame);
    const qw::Font oldFont = dc.GetFont();
    const unsigned oldAlign = dc.SetTextAlign(qw::TextAlignLeft | qw::TextAlignBottom);
    int y = f.bottom; // the upper edge: y grows upwards
    for (const YATextLine& line : r->lines) {
        if (line.font) dc.SelectFont(qw::Font{line.font->face, line.font->height, line.font->weight});
        // Lines go down from the upper edge: each baseline is the line's height below the last
        // gap, and the gap follows after the text.
        y -= line.height;
        if (tabCount <= 0) {
            dc.TextOut({f.left, y}, line.text);
        } else {
            // The added tab ends the last field. Field k is drawn at tabStops[k], the first one
            // included, and fields past tabCount are dropped: "A\tB" with one stop draws only "A".
            // An empty field draws nothing but still uses its stop.
            const std::string text = line.text + "\t";
            std::size_t begin = 0;
            for (int k = 0; begin < text.size(); ++k) {
                const std::size_t end = text.find('\t', begin);
                if (k >= tabCount || end == std::string::npos) break;
                if (end > begin) dc.TextOut({f.left + tabStops[k], y}, text.substr(begin, end - begin));
                begin = end + 1;
            }
        }
        y -= line.gap;
    }
    // Font and alignment are restored by hand here rather than with SaveDC.
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
}

void PlotFormattedText::DrawOutline(qw::DeviceContext& dc) {
    DrawDottedOutline(frame, dc);
}

int PlotFormattedText::CreateHandles(SelectionManager* selection, bool placing) {
    // The text frame adds no handles of its own.
    YADrawRectangle::CreateHandles(selection, placing);
    return 1;
}

std::unique_ptr<DrawObject> PlotFormattedText::Clone(bool) const {
    return std::unique_ptr<DrawObject>(new PlotFormattedText(*this));
}

bool PlotFormattedText::AssignFrom(const DrawObject& copy, CYADoc*) {
    const auto* other = dynamic_cast<const PlotFormattedText*>(&copy);
    if (!other || !TakeStyle(*other)) return false;
    RecalcBounds();
    return true;
}

void PlotFormattedText::OnBoundsChanged(const DrawObject& copy, CYADoc*) {
    FollowCopysFrame(*this, copy, [this](const qw::Rect& r) { InvalidateBounds(r); });
}

void PlotFormattedText::SaveOrigin(int, qw::Point) {
    savedFrame = frame;
}

void PlotFormattedText::MoveHandle(int handleType, qw::Point p) {
    MoveFrameHandle(*this, handleType, p, savedFrame, [this](const qw::Rect& r) { InvalidateBounds(r); });
}

void PlotFormattedText::DragHandle(int handleType, qw::Point p) {
    // Own handles do nothing for the text frame.
    if (handleType < kFirstOwnHandle) YADrawRectangle::DragHandle(handleType, p);
}

void PlotFormattedText::GetHandlePoints(int handleType, qw::Point* out, int count) const {
    // Handle types outside the rectangle's range leave out unchanged.
    if (handleType >= kHandleLeftBottom && handleType <= kHandleWholeFrame)
        YADrawRectangle::GetHandlePoints(handleType, out, count);
}

std::vector<qw::MenuItemDef> PlotFormattedText::ContextMenu() {
    return {qw::MenuItemDef::Item("Copy", qw::ID_EDIT_COPY)};
}

bool PlotFormattedText::HitTest(qw::Point p, int tolerance) const {
    const YAFormattedTextResult* r = LiveResult();
    // A missing, hidden or stale text cannot be hit; otherwise the inside of the bounds or the
    // rectangle's own edge test with its tolerance counts.
    if (!r || (r->plotFlags & YAResult::kFrameHidden) || ShowsStaleText()) return false;
    return qw::PtInRect(bounds, p) || YADrawRectangle::HitTest(p, tolerance);
}

bool PlotFormattedText::OnContextMenu(qw::Point screenPoint, CYAView*) {
    WorksheetViewLink* link = LinkOf(worksheet);
    if (!link) return false;
    link->TrackContextMenu(ContextMenu(), screenPoint);
    return true;
}

void PlotFormattedText::RecalcBounds() {
    // Bounds are taken from the frame as it stands before the frame itself is normalized; unlike
    // the plot frame, nothing is laid out.
    bounds = FrameBounds(frame);
    frame = qw::NormalizeRect(frame);
}

bool PlotFormattedText::ShowsNothingNow() const {
    return worksheet && worksheet->IsHiddenNow();
}
