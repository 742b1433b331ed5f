#pragma once
// The model side of the report list: column descriptions, the row objects that
// can make cells act as links, and the comparisons by which a column sorts.
// Every comparison is a strict weak ordering, so sorting is always defined.

#include "framework/containers.h"
#include "framework/list_row_extras.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ColumnData {
    // Sort kinds.
    enum SortKind : std::uint8_t {
        kText = 0,
        kTextNoCase = 1,
        kInteger = 2,
        kDateTime = 3,
        kNotSortable = 4,
        kFloat = 5,
        kDateTime2 = 6,
    };
    // Column formats (text alignment).
    enum Format : std::int32_t { kLeft = 0, kRight = 1, kCentre = 2 };

    std::string title; // a line break splits it into two lines
    std::string tooltip;
    std::int32_t width = 10; // pixels
    std::int32_t visible = 1;
    std::int32_t userValue = 0; // copied, not used
    std::uint8_t sortKind = kTextNoCase;
    std::int32_t format = kCentre;
    std::int32_t index = -1; // position among the visible columns
};

// Reads a date and time in the user's locale as seconds (any monotonic scale);
// none when the text is not a date.
using DateParser = std::function<std::optional<double>(std::string_view)>;

// Three-way comparison of two cell texts by a column's sort kind: negative,
// zero or positive. Integers and numbers are read from the start of the text
// (a text without one counts as 0; a not-a-number sorts before all numbers);
// a text that is not a date sorts before all dates, and kind 4 compares
// everything equal. Kinds outside 0..6 compare equal.
int CompareCells(int sortKind, std::string_view a, std::string_view b, const DateParser& parseDate);

// Whether every sort kind lies in 0..6.
bool ValidSortKinds(const Vector<ColumnData>& columns);
