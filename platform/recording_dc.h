#pragma once
// A device context that draws nothing and records every drawing call with the
// state it was made in, for tests of drawing code. Coordinates are recorded in
// logical units, as the caller gave them.
//
// Text is measured with a simple fixed model so that layouts can be checked
// by hand: with the cell height h of the selected font (its positive height,
// or for a negative height -height * 6 / 5 rounded, or 16 for 0), every
// character advances h / 2 (at least 1), ascent = round(0.8 h), descent =
// h - ascent, internal leading = h - em (em = h * 5 / 6 rounded for a
// positive height), external leading 0.

#include "platform/gdi.h"

#include <string>
#include <vector>

namespace qw {

struct RecordedCall {
    // "Line", "Polyline", "Polygon", "Rectangle", "Ellipse", "Arc", "Text",
    // "FillRect", "PatBlt", "BitBlt", "SetPixel".
    std::string op;
    std::vector<Point> points; // figures: lines and polylines their points,
                               // rectangles and ellipses (left, top), (right, bottom),
                               // arcs the box corners then start and end
    std::string text;          // Text
    Pen pen;
    Brush brush;
    Font font;
    Colour textColour = kBlack;
    Colour colour = kBlack; // SetPixel, FillRect
    BkMode bkMode = BkMode::Opaque;
    unsigned textAlign = 0;
    Rop2 rop = Rop2::CopyPen;
    BltOp blt = BltOp::SrcCopy;

    // A short form such as "Line (0,0)-(10,5)" or "Text (3,4) \"abc\"".
    std::string ToString() const;
};

class RecordingContext : public DeviceContext {
public:
    // A surface of `deviceSize` pixels at `pixelsPerInch` in both directions.
    explicit RecordingContext(Size deviceSize = {1000, 1000}, int pixelsPerInch = 96, bool printing = false);

    int GetDeviceCaps(DeviceCap cap) const override;
    bool IsPrinting() const override { return printing_; }
    Size DeviceSize() const override { return deviceSize_; }
    std::unique_ptr<DeviceContext> CreateCompatible(int widthPx, int heightPx) const override;

    const std::vector<RecordedCall>& Calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<RecordedCall> Calls(const std::string& op) const;
    // ToString() of every call, in order.
    std::vector<std::string> Summary() const;
    void Clear() { calls_.clear(); }

    // The cell height that the text model uses for a font.
    static int CellHeight(const Font& font);

protected:
    void DoLine(Point from, Point to) override;
    void DoPolyline(const std::vector<Point>& points) override;
    void DoPolygon(const std::vector<Point>& points) override;
    void DoRectangle(const Rect& r) override;
    void DoEllipse(const Rect& box) override;
    void DoArc(const Rect& box, Point start, Point end) override;
    void DoTextOut(Point p, std::string_view utf8) override;
    Size DoGetTextExtent(std::string_view utf8) const override;
    TextMetrics DoGetTextMetrics() const override;
    void DoFillRect(const Rect& r, const Brush& brush) override;
    void DoPatBlt(const Rect& r, BltOp op) override;
    void DoBitBlt(const Rect& dest, DeviceContext& source, Point srcOrigin, BltOp op) override;
    void DoSetPixel(Point p, Colour c) override;
    void DoSetClip(const std::optional<Rect>&) override {}

private:
    RecordedCall& Record(const char* op, std::vector<Point> points);

    Size deviceSize_;
    int pixelsPerInch_;
    bool printing_;
    std::vector<RecordedCall> calls_;
};

} // namespace qw
