#pragma once
// The brace-delimited text forms in which drawing objects write and read
// points, rectangles and strings, and the short diagnostic forms of points
// and rectangles.
//
//   point      {x:10,y:-5}
//   rectangle  {l:0,t:10,r:20,b:-30}
//   string     {5 hello}   the byte count, one blank, the bytes as they are
//
// Readers throw QLM_error ("point", "rect", "string") on malformed input.
// Numbers are plain decimal integers, whatever the stream's locale.

#include "platform/errors.h"
#include "platform/geometry.h"

#include <istream>
#include <ostream>
#include <string>

std::ostream& WritePointText(const qw::Point& point, std::ostream& stream);
std::istream& ReadPointText(qw::Point& point, std::istream& stream);

std::ostream& WriteRectText(const qw::Rect& rect, std::ostream& stream);
std::istream& ReadRectText(qw::Rect& rect, std::istream& stream);

// The count is of bytes; any byte may stand in the text (blanks, line breaks,
// braces). The reader takes only what the stream holds, so a damaged count
// cannot make it allocate more than the input.
std::ostream& WriteStringText(const std::string& text, std::ostream& stream);
std::istream& ReadStringText(std::istream& stream, std::string& text);

// "(x, y)" and "(left, top, right, bottom)" for diagnostic descriptions.
std::string PointToText(const qw::Point& point);
std::string RectToText(const qw::Rect& rect);
