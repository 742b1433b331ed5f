/*
 * Wraps the application clipboard for UTF-8 text and for pictures offered both as an SVG drawing
 * and as an image, each form read back separately.
 */
#include "platform/ui/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace qw {

void SetClipboardText(const std::string& utf8) {
    QApplication::clipboard()->setText(QString::fromStdString(utf8));
}

std::string GetClipboardText() {
    return QApplication::clipboard()->text().toStdString();
}

void SetClipboardPicture(const QByteArray& svg, const QImage& png) {
    auto* data = new QMimeData;
    data->setData("image/svg+xml", svg);
    data->setImageData(png);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
}

QByteArray GetClipboardSvg() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->data("image/svg+xml") : QByteArray();
}

QImage GetClipboardImage() {
    return QApplication::clipboard()->image();
}

} // namespace qw
