#pragma once
// The device context that all drawing code talks to. It keeps the drawing
// semantics the worksheets were designed for:
//  - logical units mapped to device pixels through window and viewport origins
//    and extents (y may point up);
//  - a selected pen, brush and font, a text colour, a background mode, text
//    alignment flags and a raster operation;
//  - a current position for MoveTo/LineTo, where a line does not paint its end
//    point, so that consecutive pieces join without overlap.
// Backends (an image back buffer, SVG, PDF, a printer, a recorder for tests)
// derive from DeviceContext and implement the protected Do... operations; the
// state and the mapping live here, so every backend maps alike.

#include "platform/geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

// Colours are 0x00BBGGRR.
using Colour = std::uint32_t;
constexpr Colour MakeRGB(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Colour c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Colour c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Colour c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kLightGrey = 0xC0C0C0;
constexpr Colour kGrey = 0x808080;

// The colour that paints an object out (the window background). White unless
// the window layer sets it from the desktop's palette at start-up.
Colour SystemWindowColour();
void SetSystemWindowColour(Colour colour);

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

// Point-in-rectangle as the drawing code expects it: the left and top edges
// are inside, the right and bottom edges outside.
inline bool PtInRect(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// Swaps edges so that left <= right and top <= bottom.
Rect NormalizeRect(Rect r);
// The smallest rectangle holding both; an empty rectangle (zero width or
// height) counts as nothing.
Rect UnionRect(const Rect& a, const Rect& b);
inline bool IsRectEmpty(const Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline Rect OffsetRect(Rect r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// a * b / c with a 64-bit product, rounded to the nearest integer (halves away
// from zero). A zero divisor or a result outside 32 bits gives -1.
int MulDiv(int a, int b, int c);

// Pen styles by the codes that objects store.
enum PenStyle : int { PenSolid = 0, PenDash = 1, PenDot = 2, PenDashDot = 3, PenDashDotDot = 4, PenNull = 5 };

struct Pen {
    int style = PenSolid;
    // Logical units; 0 and anything that maps to less than one pixel draw one
    // device pixel wide. Dashed and dotted styles wider than 1 draw solid.
    int width = 0;
    Colour colour = kBlack;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    bool hollow = false;
    Colour colour = kWhite;
    bool operator==(const Brush&) const = default;
    static Brush Solid(Colour c) { return {false, c}; }
    static Brush Hollow() { return {true, kBlack}; }
};

// A font description. `height` keeps the old meaning: a positive value is the
// cell height (ascent plus descent) in logical units, a negative value the
// character (em) height, 0 a default size.
struct Font {
    std::string face = "Arial";
    int height = 0;
    int weight = 400;   // 100 thin ... 400 normal ... 700 bold ... 900
    int escapement = 0; // tenths of a degree, counter-clockwise as seen
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};
// The font used when an object has none of its own.
Font DefaultGuiFont();

// Metrics of the selected font in logical units.
struct TextMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 400;
};

// Text alignment flags: one horizontal and one vertical choice, or-ed.
enum TextAlign : unsigned {
    TextAlignLeft = 0,
    TextAlignRight = 2,
    TextAlignCentre = 6,
    TextAlignTop = 0,
    TextAlignBottom = 8,
    TextAlignBaseline = 24,
};
constexpr unsigned kTextAlignHorizontalMask = 6;
constexpr unsigned kTextAlignVerticalMask = 24;

enum class BkMode { Transparent = 1, Opaque = 2 };

// How pens and brushes combine with what is already drawn.
enum class Rop2 {
    CopyPen,   // paint the pen colour
    NotXorPen, // NOT (pen XOR screen): drawing the same twice restores the screen
    XorPen,    // pen XOR screen
    Not,       // invert the screen
};

// Block transfers.
enum class BltOp {
    SrcCopy,   // copy the source
    SrcInvert, // source XOR destination
    PatCopy,   // fill with the brush
    PatInvert, // brush XOR destination
    DstInvert, // invert the destination
};

enum class MapMode { Text, Anisotropic };

enum class DeviceCap { LogPixelsX, LogPixelsY, HorzRes, VertRes };

class DeviceContext {
public:
    DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    virtual ~DeviceContext();

    // --- Mapping ---------------------------------------------------------
    // In MapMode::Text logical units are device pixels and the extents are
    // fixed at 1; in MapMode::Anisotropic device = (logical - window origin) *
    // viewport extent / window extent + viewport origin, on each axis apart.
    MapMode SetMapMode(MapMode mode);
    MapMode GetMapMode() const { return mapMode_; }
    Point SetWindowOrg(Point p);
    Point GetWindowOrg() const { return windowOrg_; }
    Point SetViewportOrg(Point p);
    Point GetViewportOrg() const { return viewportOrg_; }
    // Extents are ignored in MapMode::Text; a zero component is refused (the
    // previous extent stays and false is returned).
    bool SetWindowExt(Size s);
    Size GetWindowExt() const;
    bool SetViewportExt(Size s);
    Size GetViewportExt() const;

    Point LPtoDP(Point p) const;
    Point DPtoLP(Point p) const;
    Rect LPtoDP(const Rect& r) const;
    Rect DPtoLP(const Rect& r) const;
    // Sizes convert by magnitude only (no origin, no sign).
    Size LPtoDPSize(Size s) const;
    Size DPtoLPSize(Size s) const;
    // Unrounded conversions for vector output.
    void LogicalToDevice(double lx, double ly, double& dx, double& dy) const;
    // Device units per logical unit, with sign.
    double ScaleX() const;
    double ScaleY() const;

    // --- Device description ------------------------------------------------
    virtual int GetDeviceCaps(DeviceCap cap) const = 0;
    virtual bool IsPrinting() const { return false; }
    // True for a surface nobody sees until it is copied somewhere (an image):
    // drawing there needs no back buffer of its own.
    virtual bool IsOffscreen() const { return false; }
    // The drawing surface in device units.
    virtual Size DeviceSize() const = 0;

    // --- Selected objects and modes ------------------------------------------
    // Each returns what was selected before, so that it can be put back.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& GetPen() const { return state_.pen; }
    const Brush& GetBrush() const { return state_.brush; }
    const Font& GetFont() const { return state_.font; }
    Colour SetTextColor(Colour c);
    Colour GetTextColor() const { return state_.textColour; }
    Colour SetBkColor(Colour c);
    Colour GetBkColor() const { return state_.bkColour; }
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return state_.bkMode; }
    unsigned SetTextAlign(unsigned flags);
    unsigned GetTextAlign() const { return state_.textAlign; }
    Rop2 SetROP2(Rop2 rop);
    Rop2 GetROP2() const { return state_.rop; }

    // Saves the mapping, the selections, the modes and the clip region;
    // RestoreDC puts back the most recent saved state (false when none).
    void SaveDC();
    bool RestoreDC();

    // --- Clipping --------------------------------------------------------------
    // The clip region in logical units, normalised: the whole surface unless a
    // clip rectangle was set.
    Rect GetClipBox() const;
    // Intersects the clip region with a logical rectangle.
    void IntersectClipRect(const Rect& r);
    void ResetClip();

    // --- Drawing -----------------------------------------------------------------
    Point MoveTo(Point p);
    Point GetCurrentPosition() const { return position_; }
    // A line from the current position to p, which does not paint p itself; p
    // becomes the current position.
    void LineTo(Point p);
    // Lines through the points with the pen; the last point is not painted.
    void Polyline(const std::vector<Point>& points);
    // A closed figure outlined with the pen and filled with the brush
    // (alternate filling).
    void Polygon(const std::vector<Point>& points);
    // Outlined with the pen and filled with the brush. The rectangle covers its
    // left and top edges but not its right and bottom ones, in device space.
    void Rectangle(const Rect& r);
    void Ellipse(const Rect& box);
    // An arc of the ellipse in `box`, counter-clockwise as seen, from where the
    // ray from the centre through `start` meets it to the ray through `end`.
    // The same two rays give the whole ellipse.
    void Arc(const Rect& box, Point start, Point end);
    // Text at p, placed by the alignment flags, in the text colour, on the
    // background colour unless the mode is transparent, rotated by the font's
    // escapement around p. Text carries no line breaks.
    void TextOut(Point p, std::string_view utf8);
    // The width and height of a text in the selected font, in logical units.
    Size GetTextExtent(std::string_view utf8) const;
    TextMetrics GetTextMetrics() const;

    // Fills with a brush, ignoring the pen and the raster operation.
    void FillRect(const Rect& r, const Brush& brush);
    // A block operation with the selected brush (PatCopy, PatInvert, DstInvert).
    void PatBlt(const Rect& r, BltOp op);
    // Copies the rectangle of the source at srcOrigin (the source's logical
    // units) to `dest` (this context's logical units). Both are image-backed
    // in practice; backends that cannot read the source ignore the call.
    void BitBlt(const Rect& dest, DeviceContext& source, Point srcOrigin, BltOp op);
    void SetPixel(Point p, Colour c);

    // An off-screen context of the given size in device pixels, with the same
    // resolution, in MapMode::Text, for building images to blit.
    virtual std::unique_ptr<DeviceContext> CreateCompatible(int widthPx, int heightPx) const = 0;

protected:
    struct State {
        Pen pen;
        Brush brush;
        Font font = DefaultGuiFont();
        Colour textColour = kBlack;
        Colour bkColour = kWhite;
        BkMode bkMode = BkMode::Opaque;
        unsigned textAlign = TextAlignLeft | TextAlignTop;
        Rop2 rop = Rop2::CopyPen;
        std::optional<Rect> deviceClip; // device units, normalised
    };
    const State& CurrentState() const { return state_; }

    // Backends draw in device units from the logical figures given here; the
    // state (pen, brush, font, colours, raster operation) is read from the
    // accessors above.
    virtual void DoLine(Point from, Point to) = 0;
    virtual void DoPolyline(const std::vector<Point>& points) = 0;
    virtual void DoPolygon(const std::vector<Point>& points) = 0;
    virtual void DoRectangle(const Rect& r) = 0;
    virtual void DoEllipse(const Rect& box) = 0;
    virtual void DoArc(const Rect& box, Point start, Point end) = 0;
    virtual void DoTextOut(Point p, std::string_view utf8) = 0;
    virtual Size DoGetTextExtent(std::string_view utf8) const = 0;
    virtual TextMetrics DoGetTextMetrics() const = 0;
    virtual void DoFillRect(const Rect& r, const Brush& brush) = 0;
    virtual void DoPatBlt(const Rect& r, BltOp op) = 0;
    virtual void DoBitBlt(const Rect& dest, DeviceContext& source, Point srcOrigin, BltOp op) = 0;
    virtual void DoSetPixel(Point p, Colour c) = 0;
    // Called whenever the clip region changes (none = the whole surface).
    virtual void DoSetClip(const std::optional<Rect>& deviceClip) = 0;

private:
    // The clip rectangle in device units; the whole surface without a clip.
    Rect DeviceClip() const;

    State state_;
    Point windowOrg_{0, 0};
    Point viewportOrg_{0, 0};
    Size windowExt_{1, 1};
    Size viewportExt_{1, 1};
    MapMode mapMode_ = MapMode::Text;
    Point position_{0, 0};

    struct Saved {
        State state;
        Point windowOrg, viewportOrg;
        Size windowExt, viewportExt;
        MapMode mapMode;
    };
    std::vector<Saved> saved_;
};

// Counts the characters (code points) of a UTF-8 text; invalid bytes count
// one each.
int Utf8Length(std::string_view utf8);

} // namespace qw
