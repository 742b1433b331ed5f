#pragma once
// Device contexts that draw with Qt: an image (the screen's back buffer and
// off-screen bitmaps), an SVG file, a PDF file and a printer. All share one
// painter-based implementation of the drawing semantics of platform/gdi.h.
//
// Fonts are sized in logical units (never in points), so that the screen, the
// files and the printer lay text out alike: a font is made at sixteen times its
// logical size and the painter scales it down to the device.

#include "platform/files.h"
#include "platform/gdi.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <memory>
#include <string>

class QPrinter;

namespace qw {

// Font sizes are kept in 1/kFontSubunits of a logical unit.
constexpr int kFontSubunits = 16;

// The Qt font for a font description, with its pixel size in 1/kFontSubunits
// logical units (a positive height is turned into the em size that gives that
// cell height for the face).
QFont ToQFont(const Font& font);
// The family that the face really resolves to on this machine.
QString ResolvedFamily(const Font& font);
// The packaged face that stands in for a face the worksheets, cells and
// templates name ("Arial" -> "Liberation Sans", with the same advance widths),
// so that a text measures the same whatever other fonts the machine has. A
// face without a stand-in is returned as it is; when the stand-in is not
// installed the face is returned as it is and standard error says so once.
QString PinnedFamily(const std::string& face);

class QtPainterContext : public DeviceContext {
public:
    ~QtPainterContext() override;

    int GetDeviceCaps(DeviceCap cap) const override;
    bool IsPrinting() const override { return printing_; }
    Size DeviceSize() const override { return deviceSize_; }
    std::unique_ptr<DeviceContext> CreateCompatible(int widthPx, int heightPx) const override;

    QPainter& Painter() { return painter_; }
    // The image drawn into, for image contexts; none for the others.
    virtual const QImage* SourceImage() const { return nullptr; }

protected:
    // `pixelExact`: device coordinates are whole pixels, shapes are not
    // smoothed and raster operations apply (images). Vector devices keep
    // fractional coordinates and draw every raster operation as a copy.
    QtPainterContext(bool printing, bool pixelExact);
    // Starts painting; dpi is what GetDeviceCaps reports.
    bool Begin(QPaintDevice* device, int dpiX, int dpiY, Size deviceSize);
    void End();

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
    void DoSetClip(const std::optional<Rect>& deviceClip) override;

private:
    QPointF ToDevice(Point p) const;
    // The device rectangle of a logical one, normalised; for whole pixels the
    // right and bottom edges are excluded as the old rectangles are.
    QRectF DeviceRect(const Rect& r) const;
    void ApplyPenAndBrush(bool withBrush);
    void ApplyRop();

    QPainter painter_;
    bool printing_;
    bool pixelExact_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    Size deviceSize_;
};

// An RGB image; a new one starts white.
class ImageContext : public QtPainterContext {
public:
    ImageContext(int widthPx, int heightPx, int pixelsPerInch = 96);
    // Draws into an image owned elsewhere (a window's back buffer), which
    // must stay alive and keep its size while the context exists.
    ImageContext(QImage& target, int pixelsPerInch);
    ~ImageContext() override;

    const QImage* SourceImage() const override { return image_; }
    bool IsOffscreen() const override { return true; }
    const QImage& Image() const { return *image_; }
    // Writes the image as a PNG file; false when it cannot be written.
    bool SavePng(const std::string& path) const;

private:
    std::unique_ptr<QImage> owned_;
    QImage* image_;
};

// An SVG file of the given size in device units at the given resolution;
// written when Finish() is called or the context is destroyed. Like every
// file the program writes, it replaces the file of that name only once it is
// complete (FileReplacement); a file that cannot be written leaves the
// context closed.
class SvgFileContext : public QtPainterContext {
public:
    SvgFileContext(const std::string& path, Size devicePx, int pixelsPerInch, const std::string& title = {});
    ~SvgFileContext() override;
    bool IsOpen() const { return open_; }
    // True when the file was written.
    bool Finish();

private:
    std::unique_ptr<FileReplacement> file_;
    QByteArray bytes_;
    QBuffer buffer_;
    QSvgGenerator generator_;
    bool open_ = false;
};

// A PDF file with pages of `pageSize` (0.1 mm units) at `pixelsPerInch`
// device units per inch and no margins, written as an SVG file is.
class PdfFileContext : public QtPainterContext {
public:
    PdfFileContext(const std::string& path, Size pageSize, int pixelsPerInch = 600,
                   const std::string& title = {});
    ~PdfFileContext() override;
    bool IsOpen() const { return open_; }
    // Ends the page and starts the next one; false when that failed.
    bool NewPage();
    // True when the file was written.
    bool Finish();

private:
    std::unique_ptr<FileReplacement> file_;
    QPdfWriter writer_;
    bool open_ = false;
};

// Painting on a printer that the caller has set up (page, resolution,
// output); printing starts with the context and ends with Finish().
class PrinterContext : public QtPainterContext {
public:
    explicit PrinterContext(QPrinter& printer);
    ~PrinterContext() override;
    bool IsOpen() const { return open_; }
    bool NewPage();
    void Finish();

private:
    QPrinter& printer_;
    bool open_ = false;
};

} // namespace qw
