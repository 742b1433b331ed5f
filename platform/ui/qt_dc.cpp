/*
 * Implements the drawing contexts that paint through QPainter: images, SVG files, PDF files and
 * printers. QtPainterContext turns each drawing call into painter calls. It maps logical points to
 * device coordinates and sets the current pen, brush and raster operation just before each shape.
 * Text uses a font made at kFontSubunits times its logical size, drawn under a scaling transform.
 * The file contexts paint into a FileReplacement and commit it in Finish, which their destructors
 * also call, while every drawing call does nothing unless Begin succeeded.
 */
#include "platform/ui/qt_dc.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPrinter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>
#include <set>
#include <tuple>

namespace qw {
namespace {

// Takes only the red, green and blue parts, so the colour is always opaque.
QColor ToQColor(Colour c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Stand-ins for the faces the layouts were made with. The Liberation faces
// share the advance widths of the classic sans, serif and mono faces; the old
// bitmap faces take the nearest outline face, and the symbol face the one with
// the widest Greek and mathematical coverage.
struct FaceStandIn {
    const char* face;
    const char* standIn;
};
// Keys are lower case because PinnedFamily lower-cases the requested face before comparing; each
// face appears once, so the loop's last match is the only match.
constexpr FaceStandIn kFaceStandIns[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"tahoma", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"symbol", "DejaVu Sans"},
};

// A weight of 0 means normal (400); other weights are clamped into Qt's 1..1000 range. No size is
// set here, so callers add the pixel size they need.
QFont BaseFont(const Font& font) {
    QFont f(PinnedFamily(font.face));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 1, 1000)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    // Unhinted outlines keep advances proportional to the size, so a text
    // measures the same in logical units on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Cell height (ascent + descent) per unit of em size for a face. Drawing
// happens on the user-interface thread only, so the cache needs no lock.
double CellPerEm(const Font& font) {
    // Keyed by face, weight and italic only, since size and underline do not change the ratio; the
    // cache grows by one entry per distinct combination.
    static std::map<std::tuple<std::string, int, bool>, double> cache;
    auto key = std::make_tuple(font.face, font.weight, font.italic);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QFont f = BaseFont(font);
    // Measured at 1024 pixels and divided back, so the ratio does not depend on a small size's
    // rounding.
    f.setPixelSize(1024);
    QFontMetricsF fm(f);
    double ratio = (fm.ascent() + fm.descent()) / 1024.0;
    // A ratio outside 0.2..5, or NaN (which fails both comparisons), is taken as 1.0, so a broken
    // face cannot give zero or huge sizes.
    if (!(ratio > 0.2 && ratio < 5.0)) ratio = 1.0;
    cache.emplace(key, ratio);
    return ratio;
}

// Default size when a font asks for height 0: a 12-unit cell, about what the
// old default gave on a screen in pixels.
constexpr int kDefaultCellHeight = 12;

// A negative height is the em size itself; a positive one is a cell height divided by the face's
// cell-per-em ratio. Example: height 12 with ratio 1.15 gives em 10.43, which is 167 subunits;
// height -10 gives 160. The result is at least 1.
int EmSubunits(const Font& font) {
    double em;
    if (font.height < 0) {
        em = -static_cast<double>(font.height);
    } else {
        int cell = font.height > 0 ? font.height : kDefaultCellHeight;
        em = cell / CellPerEm(font);
    }
    return std::max(1, static_cast<int>(std::lround(em * kFontSubunits)));
}

// Converts font subunits back to logical units, rounding to nearest: 167 subunits give 10.
int RoundSub(double v) {
    return static_cast<int>(std::lround(v / kFontSubunits));
}

// Dash patterns in pen widths, near what the old screen pens showed.
QVector<qreal> DashPattern(int style) {
    switch (style) {
    case PenDash:
        return {18, 6};
    case PenDot:
        return {3, 3};
    case PenDashDot:
        return {9, 6, 3, 6};
    case PenDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

} // namespace

// The pixel size is in subunits, so metrics taken from this font must go through RoundSub, and
// drawing with it needs the painter scaled down by kFontSubunits.
QFont ToQFont(const Font& font) {
    QFont f = BaseFont(font);
    f.setPixelSize(EmSubunits(font));
    return f;
}

QString ResolvedFamily(const Font& font) {
    return QFontInfo(ToQFont(font)).family();
}

// The comparison ignores case, so "ARIAL" and "Arial" both map to the same face.
QString PinnedFamily(const std::string& face) {
    std::string key = face;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* standIn = nullptr;
    for (const auto& s : kFaceStandIns)
        if (key == s.face) standIn = s.standIn;
    if (standIn == nullptr) return QString::fromStdString(face);

    // The lock guards both caches, because this may be reached from more than one thread, unlike
    // CellPerEm. Each replacement face is looked up in the font database only once.
    static std::mutex lock;
    static std::map<std::string, bool> installed;
    static std::set<std::string> warned;
    std::lock_guard guard(lock);
    auto it = installed.find(standIn);
    if (it == installed.end()) it = installed.emplace(standIn, QFontDatabase::hasFamily(standIn)).first;
    if (it->second) return QString::fromUtf8(standIn);
    // insert().second is true only the first time, so the warning is printed once per missing
    // face, whatever face named it.
    if (warned.insert(standIn).second)
        std::fprintf(stderr,
                     "Quenwick: the font \"%s\" is not installed; \"%s\" is drawn with the system's "
                     "substitute, so texts may measure differently\n",
                     standIn, face.c_str());
    return QString::fromStdString(face);
}

// --- QtPainterContext ------------------------------------------------------------

QtPainterContext::QtPainterContext(bool printing, bool pixelExact)
    : printing_(printing), pixelExact_(pixelExact) {}

// Ends painting if it is still active, so a context destroyed mid-drawing does not leave the
// device with an active painter.
QtPainterContext::~QtPainterContext() {
    End();
}

// The dpi and size are stored before begin(), so GetDeviceCaps reports them even when the painter
// fails to start.
bool QtPainterContext::Begin(QPaintDevice* device, int dpiX, int dpiY, Size deviceSize) {
    dpiX_ = dpiX;
    dpiY_ = dpiY;
    deviceSize_ = deviceSize;
    if (!painter_.begin(device)) return false;
    // Smoothing is off on pixel-exact devices, so shapes cover whole pixels and XOR drawing can be
    // undone by drawing again.
    painter_.setRenderHint(QPainter::Antialiasing, !pixelExact_);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    return true;
}

void QtPainterContext::End() {
    if (painter_.isActive()) painter_.end();
}

int QtPainterContext::GetDeviceCaps(DeviceCap cap) const {
    switch (cap) {
    case DeviceCap::LogPixelsX:
        return dpiX_;
    case DeviceCap::LogPixelsY:
        return dpiY_;
    case DeviceCap::HorzRes:
        return deviceSize_.cx;
    case DeviceCap::VertRes:
        return deviceSize_.cy;
    }
    // Reached for any capability the switch does not handle.
    return 0;
}

std::unique_ptr<DeviceContext> QtPainterContext::CreateCompatible(int widthPx, int heightPx) const {
    // The new image has this context's horizontal resolution for both axes and is at least 1×1
    // pixels.
    return std::make_unique<ImageContext>(std::max(1, widthPx), std::max(1, heightPx), dpiX_);
}

QPointF QtPainterContext::ToDevice(Point p) const {
    // Pixel-exact devices use the integer mapping, so points land on whole pixels; vector devices
    // keep the fractional result.
    if (pixelExact_) {
        Point d = LPtoDP(p);
        return QPointF(d.x, d.y);
    }
    double x, y;
    LogicalToDevice(p.x, p.y, x, y);
    return QPointF(x, y);
}

// Both corners are mapped and then ordered, so a flipped mapping (y up) still gives a positive
// width and height.
QRectF QtPainterContext::DeviceRect(const Rect& r) const {
    QPointF a = ToDevice({r.left, r.top}), b = ToDevice({r.right, r.bottom});
    double x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
    double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

void QtPainterContext::ApplyRop() {
    // Vector devices leave the composition mode as it is; only images honour raster operations.
    if (!pixelExact_) return;
    switch (CurrentState().rop) {
    case Rop2::CopyPen:
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case Rop2::NotXorPen:
        painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    case Rop2::XorPen:
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case Rop2::Not:
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    }
}

void QtPainterContext::ApplyPenAndBrush(bool withBrush) {
    const Pen& pen = CurrentState().pen;
    if (pen.style == PenNull) {
        painter_.setPen(Qt::NoPen);
    } else {
        // One screen pixel is the thinnest line: on images that is one
        // pixel; on files and printers the same width as on a 96-pixel
        // screen, so that hairlines and dash patterns look as they do there.
        double thinnest = pixelExact_ ? 1.0 : std::max(1.0, dpiX_ / 96.0);
        // The logical-to-device scale, averaged over both axes. Example at 300 dpi: the thinnest
        // line is 3.125 device units, and a pen of width 2 at scale 4 is 8 units.
        double scale = (std::fabs(ScaleX()) + std::fabs(ScaleY())) / 2;
        double width = std::max(thinnest, pen.width * scale);
        if (pixelExact_) width = std::round(width);
        QPen qp(ToQColor(pen.colour));
        qp.setWidthF(width);
        // The width is already in device units. A printer's page may be
        // shown scaled (the print preview), where a cosmetic pen would keep
        // its printer-pixel width on the screen: there the pen scales.
        qp.setCosmetic(!printing_);
        // As with the old pens, only pens of width 0 or 1 keep their dash style; wider ones draw
        // solid.
        int style = pen.width > 1 ? PenSolid : pen.style;
        if (style != PenSolid) qp.setDashPattern(DashPattern(style));
        // A thinnest line leaves its end point unpainted; wider pens have
        // round ends and joins.
        bool thin = width <= thinnest;
        qp.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
        qp.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
        painter_.setPen(qp);
    }
    const Brush& brush = CurrentState().brush;
    if (withBrush && !brush.hollow) {
        painter_.setBrush(ToQColor(brush.colour));
    } else {
        painter_.setBrush(Qt::NoBrush);
    }
    // Done last so each shape uses the raster operation current at its own call.
    ApplyRop();
}

void QtPainterContext::DoLine(Point from, Point to) {
    if (!painter_.isActive()) return;
    // Lines never fill, so the brush is cleared.
    ApplyPenAndBrush(false);
    QPointF a = ToDevice(from), b = ToDevice(to);
    if (a == b) return; // a line to its own start paints nothing
    painter_.drawLine(a, b);
}

void QtPainterContext::DoPolyline(const std::vector<Point>& points) {
    if (!painter_.isActive()) return;
    ApplyPenAndBrush(false);
    QPolygonF poly;
    for (Point p : points) poly << ToDevice(p);
    painter_.drawPolyline(poly);
}

void QtPainterContext::DoPolygon(const std::vector<Point>& points) {
    if (!painter_.isActive()) return;
    ApplyPenAndBrush(true);
    QPolygonF poly;
    for (Point p : points) poly << ToDevice(p);
    // Odd-even filling leaves the overlap of a self-crossing polygon unfilled.
    painter_.drawPolygon(poly, Qt::OddEvenFill);
}

void QtPainterContext::DoRectangle(const Rect& r) {
    if (!painter_.isActive()) return;
    ApplyPenAndBrush(true);
    QRectF d = DeviceRect(r);
    if (pixelExact_) {
        // The outline of a one-pixel pen lies on the first and last covered
        // pixel rows and columns.
        int w = std::max(1, static_cast<int>(d.width())), h = std::max(1, static_cast<int>(d.height()));
        // QPainter's outline of a QRect covers one pixel more than its width and height, so w - 1
        // and h - 1 give exactly w × h pixels. Example: device rectangle (10,10,20,5) draws
        // QRect(10,10,19,4), covering columns 10..29.
        painter_.drawRect(QRect(static_cast<int>(d.x()), static_cast<int>(d.y()), w - 1, h - 1));
    } else {
        painter_.drawRect(d);
    }
}

void QtPainterContext::DoEllipse(const Rect& box) {
    if (!painter_.isActive()) return;
    ApplyPenAndBrush(true);
    QRectF d = DeviceRect(box);
    if (pixelExact_) {
        int w = std::max(1, static_cast<int>(d.width())), h = std::max(1, static_cast<int>(d.height()));
        // Shrunk by one pixel for the same reason as the rectangle outline, so the ellipse stays
        // inside the covered pixels.
        painter_.drawEllipse(QRect(static_cast<int>(d.x()), static_cast<int>(d.y()), w - 1, h - 1));
    } else {
        painter_.drawEllipse(d);
    }
}

void QtPainterContext::DoArc(const Rect& box, Point start, Point end) {
    if (!painter_.isActive()) return;
    ApplyPenAndBrush(false);
    QRectF d = DeviceRect(box);
    // The outline uses the same one-pixel shrink as DoEllipse, so an arc lies on the ellipse drawn
    // with the same box.
    if (pixelExact_) d.adjust(0, 0, -1, -1);
    double rx = d.width() / 2, ry = d.height() / 2;
    // A box collapsed to a line or point has no radius and draws nothing.
    if (rx <= 0 || ry <= 0) return;
    QPointF c = d.center(), s = ToDevice(start), e = ToDevice(end);
    // Angles as seen (y up), turned into the ellipse's parametric angles,
    // which is how Qt places points on an arc.
    auto angle = [&](QPointF p) {
        double t = std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / std::numbers::pi;
        return t;
    };
    double a0 = angle(s), a1 = angle(e);
    // The span runs counterclockwise from start to end, in 0..360. Example: a0 = 350 and a1 = 10
    // give (10 - 350 + 720) mod 360 = 20. Equal angles give a full ellipse.
    double span = std::fmod(a1 - a0 + 720.0, 360.0);
    if (span <= 1e-9) span = 360.0;
    QPainterPath path;
    path.arcMoveTo(d, a0);
    path.arcTo(d, a0, span);
    painter_.drawPath(path);
}

void QtPainterContext::DoTextOut(Point p, std::string_view utf8) {
    if (!painter_.isActive()) return;
    const State& st = CurrentState();
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QFont font = ToQFont(st.font);
    QFontMetricsF fm(font);
    // These measurements are in font subunits, the same units the transform below scales down.
    double width = fm.horizontalAdvance(text), ascent = fm.ascent(), descent = fm.descent();

    // The alignment offsets are in font units before scaling, so they stay correct when the text
    // is rotated.
    double x = 0;
    switch (st.textAlign & kTextAlignHorizontalMask) {
    case TextAlignRight:
        x = -width;
        break;
    case TextAlignCentre:
        x = -width / 2;
        break;
    default:
        break;
    }
    // By default the point is the top of the cell, so the baseline sits one ascent below it.
    double baseline = ascent;
    if ((st.textAlign & kTextAlignVerticalMask) == TextAlignBaseline) {
        baseline = 0;
    } else if ((st.textAlign & kTextAlignVerticalMask) == TextAlignBottom) {
        baseline = -descent;
    }

    double dx, dy;
    LogicalToDevice(p.x, p.y, dx, dy);
    painter_.save();
    // Text always draws over what is there, whatever raster operation a previous shape left;
    // restore() puts the mode and transform back.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.translate(dx, dy);
    // Escapement is in tenths of a degree, counterclockwise as seen; device y points down, so the
    // sign is turned.
    painter_.rotate(-st.font.escapement / 10.0);
    // Maps font subunits to device units: with a scale of 4, one subunit becomes 4/16 of a device
    // unit.
    painter_.scale(std::fabs(ScaleX()) / kFontSubunits, std::fabs(ScaleY()) / kFontSubunits);
    if (st.bkMode == BkMode::Opaque)
        painter_.fillRect(QRectF(x, baseline - ascent, width, ascent + descent), ToQColor(st.bkColour));
    painter_.setFont(font);
    painter_.setPen(ToQColor(st.textColour));
    painter_.drawText(QPointF(x, baseline), text);
    painter_.restore();
}

Size QtPainterContext::DoGetTextExtent(std::string_view utf8) const {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QFontMetricsF fm(ToQFont(CurrentState().font));
    // The height is the cell height from the metrics, so an extent and the metrics agree.
    return {RoundSub(fm.horizontalAdvance(text)), DoGetTextMetrics().height};
}

TextMetrics QtPainterContext::DoGetTextMetrics() const {
    const Font& font = CurrentState().font;
    QFont qf = ToQFont(font);
    QFontMetricsF fm(qf);
    TextMetrics m;
    m.ascent = RoundSub(fm.ascent());
    m.height = RoundSub(fm.ascent() + fm.descent());
    // Derived from the rounded height, so ascent plus descent always equals height exactly.
    m.descent = m.height - m.ascent;
    // The em size is the pixel size, so this is the cell height above the em; it is never
    // negative.
    m.internalLeading = std::max(0, m.height - RoundSub(qf.pixelSize()));
    m.externalLeading = std::max(0, RoundSub(fm.leading()));
    m.aveCharWidth = std::max(1, RoundSub(fm.averageCharWidth()));
    m.maxCharWidth = std::max(1, RoundSub(fm.maxWidth()));
    m.weight = font.weight;
    return m;
}

void QtPainterContext::DoFillRect(const Rect& r, const Brush& brush) {
    if (!painter_.isActive()) return;
    // Filling ignores the current raster operation and the brush's hollow flag.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.fillRect(DeviceRect(r), ToQColor(brush.colour));
}

void QtPainterContext::DoPatBlt(const Rect& r, BltOp op) {
    if (!painter_.isActive()) return;
    const Brush& brush = CurrentState().brush;
    QRectF d = DeviceRect(r);
    switch (op) {
    case BltOp::PatCopy:
        if (brush.hollow) return;
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case BltOp::PatInvert:
        // Inverting needs raster operations, so vector devices skip it entirely.
        if (brush.hollow || !pixelExact_) return;
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case BltOp::DstInvert:
        if (!pixelExact_) return;
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    default:
        return;
    }
    painter_.fillRect(d, ToQColor(brush.colour));
    // Restored so later painter calls that do not set a mode draw normally.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtPainterContext::DoBitBlt(const Rect& dest, DeviceContext& source, Point srcOrigin, BltOp op) {
    if (!painter_.isActive()) return;
    // Only an image context can be a source; any other source draws nothing.
    auto* src = dynamic_cast<QtPainterContext*>(&source);
    const QImage* image = src ? src->SourceImage() : nullptr;
    if (!image) return;
    QRectF d = DeviceRect(dest);
    Point s = source.LPtoDP(srcOrigin);
    // The source rectangle has the destination's device size, so the image is copied pixel for
    // pixel without stretching.
    QRectF from(s.x, s.y, d.width(), d.height());
    switch (op) {
    case BltOp::SrcCopy:
        // Source mode replaces the destination pixels instead of blending with them.
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        break;
    case BltOp::SrcInvert:
        if (!pixelExact_) return;
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    default:
        return;
    }
    painter_.drawImage(d, *image, from);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtPainterContext::DoSetPixel(Point p, Colour c) {
    if (!painter_.isActive()) return;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPointF d = ToDevice(p);
    if (pixelExact_) {
        painter_.fillRect(QRect(static_cast<int>(d.x()), static_cast<int>(d.y()), 1, 1), ToQColor(c));
    } else {
        // On vector devices a pixel is one logical unit across, but never less than one device
        // unit.
        double w = std::max(1.0, std::fabs(ScaleX())), h = std::max(1.0, std::fabs(ScaleY()));
        painter_.fillRect(QRectF(d.x(), d.y(), w, h), ToQColor(c));
    }
}

void QtPainterContext::DoSetClip(const std::optional<Rect>& deviceClip) {
    if (!painter_.isActive()) return;
    if (deviceClip) {
        const Rect& r = *deviceClip;
        // The clip is already in device pixels; the right and bottom edges are excluded, as in
        // DeviceRect.
        painter_.setClipRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    } else {
        painter_.setClipping(false);
    }
}

// --- ImageContext -----------------------------------------------------------------

ImageContext::ImageContext(int widthPx, int heightPx, int pixelsPerInch)
    : QtPainterContext(false, true),
      owned_(std::make_unique<QImage>(std::max(1, widthPx), std::max(1, heightPx), QImage::Format_RGB32)),
      image_(owned_.get()) {
    image_->fill(Qt::white);
    // Pixels per inch turned into pixels per metre: 96 gives 3780.
    int dotsPerMetre = static_cast<int>(std::lround(pixelsPerInch / 0.0254));
    image_->setDotsPerMeterX(dotsPerMetre);
    image_->setDotsPerMeterY(dotsPerMetre);
    // The image's real size is used, which is at least 1×1 because of the clamping above.
    Begin(image_, pixelsPerInch, pixelsPerInch, {image_->width(), image_->height()});
}

ImageContext::ImageContext(QImage& target, int pixelsPerInch)
    : QtPainterContext(false, true), image_(&target) {
    // The device size is taken now, which is why the target must keep its size.
    Begin(image_, pixelsPerInch, pixelsPerInch, {image_->width(), image_->height()});
}

ImageContext::~ImageContext() {
    End();
}

bool ImageContext::SavePng(const std::string& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is encoded in memory first, so a failed encoding never touches the file.
    if (!buffer.open(QIODevice::WriteOnly) || !image_->save(&buffer, "PNG")) return false;
    try {
        WriteFileAtomically(path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return true;
    } catch (const FileError&) {
        return false;
    }
}

namespace {

// The replacement of a picture file, none when the file cannot be written.
std::unique_ptr<FileReplacement> PictureFile(const std::string& path) {
    try {
        return std::make_unique<FileReplacement>(path);
    } catch (const FileError&) {
        return nullptr;
    }
}

QString TemporaryName(const std::unique_ptr<FileReplacement>& file) {
    return file ? QString::fromStdString(file->TemporaryPath().string()) : QString();
}

// Puts a finished picture file in place; false when that fails.
bool CommitPicture(std::unique_ptr<FileReplacement>& file) {
    // A context whose file could not be opened has nothing to commit.
    if (!file) return false;
    try {
        file->Commit();
        // The replacement is released whether or not the commit succeeded.
        file.reset();
        return true;
    } catch (const FileError&) {
        file.reset();
        return false;
    }
}

} // namespace

// --- SvgFileContext ----------------------------------------------------------------

SvgFileContext::SvgFileContext(const std::string& path, Size devicePx, int pixelsPerInch,
                               const std::string& title)
    : QtPainterContext(false, false), file_(PictureFile(path)), buffer_(&bytes_) {
    // Opened before painting starts; bytes_ and buffer_ come before generator_ in the class, so
    // both exist when it uses them.
    buffer_.open(QIODevice::WriteOnly);
    generator_.setOutputDevice(&buffer_);
    generator_.setSize(QSize(devicePx.cx, devicePx.cy));
    generator_.setViewBox(QRect(0, 0, devicePx.cx, devicePx.cy));
    generator_.setResolution(pixelsPerInch);
    if (!title.empty()) generator_.setTitle(QString::fromStdString(title));
    // Open only when the replacement was created and painting started; otherwise every drawing
    // call is ignored.
    open_ = file_ && Begin(&generator_, pixelsPerInch, pixelsPerInch, devicePx);
}

SvgFileContext::~SvgFileContext() {
    Finish();
}

bool SvgFileContext::Finish() {
    // A second call, or a call on a closed context, returns false without writing again.
    if (!open_) return false;
    // Ending the painter makes the generator write the finished SVG into bytes_, which must happen
    // before those bytes are copied to the file.
    End();
    open_ = false;
    try {
        // A write failure drops the replacement without committing it.
        file_->Write(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
    } catch (const FileError&) {
        file_.reset();
        return false;
    }
    return CommitPicture(file_);
}

// --- PdfFileContext --------------------------------------------------------------

PdfFileContext::PdfFileContext(const std::string& path, Size pageSize, int pixelsPerInch,
                               const std::string& title)
    : QtPainterContext(false, false), file_(PictureFile(path)), writer_(TemporaryName(file_)) {
    // The writer draws straight into the replacement's temporary path; this relies on file_ being
    // declared before writer_, and an empty name leaves the context closed.
    writer_.setResolution(pixelsPerInch);
    // Page size is in 0.1 mm: 2100 × 2970 gives 210 × 297 mm.
    writer_.setPageSize(QPageSize(QSizeF(pageSize.cx / 10.0, pageSize.cy / 10.0), QPageSize::Millimeter));
    writer_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!title.empty()) writer_.setTitle(QString::fromStdString(title));
    // The device size is the page in device units at the chosen resolution, since there are no
    // margins.
    open_ = file_ && Begin(&writer_, pixelsPerInch, pixelsPerInch, {writer_.width(), writer_.height()});
}

PdfFileContext::~PdfFileContext() {
    Finish();
}

bool PdfFileContext::NewPage() {
    return open_ && writer_.newPage();
}

bool PdfFileContext::Finish() {
    if (!open_) return false;
    // Ending the painter completes the file and closes it.
    End();
    open_ = false;
    return CommitPicture(file_);
}

// --- PrinterContext ----------------------------------------------------------------

PrinterContext::PrinterContext(QPrinter& printer) : QtPainterContext(true, false), printer_(printer) {
    int dpi = printer.resolution();
    // The device size is the printable area in printer pixels, excluding the margins.
    QRect page = printer.pageLayout().paintRectPixels(dpi);
    open_ = Begin(&printer_, dpi, dpi, {page.width(), page.height()});
}

PrinterContext::~PrinterContext() {
    Finish();
}

bool PrinterContext::NewPage() {
    return open_ && printer_.newPage();
}

void PrinterContext::Finish() {
    // End only acts while the painter is active, so calling Finish more than once, or from the
    // destructor after it was already called, does nothing more.
    End();
    open_ = false;
}

} // namespace qw
