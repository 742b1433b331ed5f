#pragma once
// The paper size that a printed PDF file gives its first page, read from the
// file's first page box, for tests that check what the printing wrote.

#include <QFile>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

#include <optional>

namespace qwtest {

// The size of the first page, in points; none when the file cannot be read
// or holds no page box.
inline std::optional<QSizeF> PdfPageSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    auto match = box.match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch()) return std::nullopt;
    return QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

} // namespace qwtest
