#include "platform/recording_dc.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace qw {

std::string RecordedCall::ToString() const {
    std::string s = op;
    if (op == "Text") {
        s += CFormat(" (%d,%d) \"", points.at(0).x, points.at(0).y);
        s += text;
        s += "\"";
        return s;
    }
    // Lines and figures join their points with '-'; a rectangle is its two
    // corners; an arc's box is followed by its start and end points.
    bool chain = op == "Line" || op == "Polyline" || op == "Polygon";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            s += (chain || i == 1) ? "-" : " ";
        else
            s += " ";
        s += CFormat("(%d,%d)", points[i].x, points[i].y);
    }
    return s;
}

RecordingContext::RecordingContext(Size deviceSize, int pixelsPerInch, bool printing)
    : deviceSize_(deviceSize), pixelsPerInch_(pixelsPerInch), printing_(printing) {}

int RecordingContext::GetDeviceCaps(DeviceCap cap) const {
    switch (cap) {
    case DeviceCap::LogPixelsX:
    case DeviceCap::LogPixelsY:
        return pixelsPerInch_;
    case DeviceCap::HorzRes:
        return deviceSize_.cx;
    case DeviceCap::VertRes:
        return deviceSize_.cy;
    }
    return 0;
}

std::unique_ptr<DeviceContext> RecordingContext::CreateCompatible(int widthPx, int heightPx) const {
    return std::make_unique<RecordingContext>(Size{widthPx, heightPx}, pixelsPerInch_, false);
}

std::vector<RecordedCall> RecordingContext::Calls(const std::string& op) const {
    std::vector<RecordedCall> out;
    for (const auto& c : calls_)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<std::string> RecordingContext::Summary() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.ToString());
    return out;
}

int RecordingContext::CellHeight(const Font& font) {
    if (font.height > 0) return font.height;
    if (font.height < 0) return static_cast<int>(std::lround(-font.height * 6.0 / 5.0));
    return 16;
}

RecordedCall& RecordingContext::Record(const char* op, std::vector<Point> points) {
    RecordedCall c;
    c.op = op;
    c.points = std::move(points);
    c.pen = GetPen();
    c.brush = GetBrush();
    c.font = GetFont();
    c.textColour = GetTextColor();
    c.bkMode = GetBkMode();
    c.textAlign = GetTextAlign();
    c.rop = GetROP2();
    calls_.push_back(std::move(c));
    return calls_.back();
}

void RecordingContext::DoLine(Point from, Point to) {
    Record("Line", {from, to});
}
void RecordingContext::DoPolyline(const std::vector<Point>& points) {
    Record("Polyline", points);
}
void RecordingContext::DoPolygon(const std::vector<Point>& points) {
    Record("Polygon", points);
}
void RecordingContext::DoRectangle(const Rect& r) {
    Record("Rectangle", {{r.left, r.top}, {r.right, r.bottom}});
}
void RecordingContext::DoEllipse(const Rect& r) {
    Record("Ellipse", {{r.left, r.top}, {r.right, r.bottom}});
}
void RecordingContext::DoArc(const Rect& box, Point start, Point end) {
    Record("Arc", {{box.left, box.top}, {box.right, box.bottom}, start, end});
}
void RecordingContext::DoTextOut(Point p, std::string_view utf8) {
    Record("Text", {p}).text = std::string(utf8);
}

Size RecordingContext::DoGetTextExtent(std::string_view utf8) const {
    int h = CellHeight(GetFont());
    return {Utf8Length(utf8) * std::max(1, h / 2), h};
}

TextMetrics RecordingContext::DoGetTextMetrics() const {
    const Font& f = GetFont();
    int h = CellHeight(f);
    int em = f.height < 0 ? -f.height : static_cast<int>(std::lround(h * 5.0 / 6.0));
    TextMetrics m;
    m.height = h;
    m.ascent = static_cast<int>(std::lround(0.8 * h));
    m.descent = h - m.ascent;
    m.internalLeading = h - em;
    m.externalLeading = 0;
    m.aveCharWidth = std::max(1, h / 2);
    m.maxCharWidth = m.aveCharWidth;
    m.weight = f.weight;
    return m;
}

void RecordingContext::DoFillRect(const Rect& r, const Brush& brush) {
    Record("FillRect", {{r.left, r.top}, {r.right, r.bottom}}).colour = brush.colour;
}
void RecordingContext::DoPatBlt(const Rect& r, BltOp op) {
    Record("PatBlt", {{r.left, r.top}, {r.right, r.bottom}}).blt = op;
}
void RecordingContext::DoBitBlt(const Rect& dest, DeviceContext&, Point srcOrigin, BltOp op) {
    Record("BitBlt", {{dest.left, dest.top}, {dest.right, dest.bottom}, srcOrigin}).blt = op;
}
void RecordingContext::DoSetPixel(Point p, Colour c) {
    Record("SetPixel", {p}).colour = c;
}

} // namespace qw
