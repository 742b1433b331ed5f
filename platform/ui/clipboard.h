#pragma once
// The clipboard in the forms the program uses: plain text, and pictures as SVG
// with a PNG beside it (there is no metafile format here).

#include <QByteArray>
#include <QImage>

#include <string>

namespace qw {

void SetClipboardText(const std::string& utf8);
std::string GetClipboardText();
// Puts an SVG drawing and its PNG rendering on the clipboard together.
void SetClipboardPicture(const QByteArray& svg, const QImage& png);
QByteArray GetClipboardSvg();
QImage GetClipboardImage();

} // namespace qw
