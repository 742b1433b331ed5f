#pragma once
// Shows a toolkit-free rich-text document in Qt's text document. Paragraphs
// become blocks, so character positions are the same in both; links become
// anchors whose address is "link:<index of the link record>".

#include "platform/rich_text.h"

#include <QString>

#include <vector>

class QTextCharFormat;
class QTextDocument;

namespace qw {

QTextCharFormat ToQtFormat(const CharFormat& format);
void RenderRichDocument(const RichDocument& source, const std::vector<HyperlinkRecord>& links,
                        QTextDocument& target);
// Makes TextWidthTwips measure with the fonts RenderRichDocument lays pages
// out in (needs the application object while it is used).
void InstallQtTextMeasure();
// The link index of an anchor address made by RenderRichDocument, or -1.
int LinkIndexFromAnchor(const QString& anchor);

} // namespace qw
