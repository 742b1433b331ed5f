// The nine link icons of the parameter list, 12 by 16 pixels, drawn pixel by
// pixel so that they look the same on the screen, in files and in tests. The
// colours follow the value texts: a user value is blue, a force-linked one
// red, a linked one in the window-text colour.

#include "framework/param_list.h"

#include <cstring>

namespace {

// w white, k black, d dark grey, g grey, l light grey, b blue, r red, G green.
const char* const kIcons[9][16] = {
    // 0: switch off (inactive)
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wggggggggggw",
        "ggwwwglllllg",
        "ggwwwglllllg",
        "ggwwwglllllg",
        "ggwwwglllllg",
        "wggggggggggw",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
    // 1: switch on (active)
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wGGGGGkkkkkw",
        "GGGGGGkwwwkG",
        "GGGGGGkwwwkG",
        "GGGGGGkwwwkG",
        "GGGGGGkwwwkG",
        "wGGGGGkkkkkw",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
    // 2: checked box
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wkkkkkkkkkkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwkwkw",
        "wkwwwwwkkwkw",
        "wkwkkwwkwwkw",
        "wkwkkkkkwwkw",
        "wkwwkkkwwwkw",
        "wkwwwkwwwwkw",
        "wkwwwwwwwwkw",
        "wkkkkkkkkkkw",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
    // 3: empty box
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wkkkkkkkkkkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkwwwwwwwwkw",
        "wkkkkkkkkkkw",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
    // 4: linked
    {
        "wwwwwwwwwwww",
        "wdddddwwwwww",
        "dwdddwdwwwww",
        "ddwwwddwwwww",
        "ddwwwddwwwww",
        "ddwwwddwwwww",
        "ddwwwddwwwww",
        "dwdddwdddddw",
        "wdddddwdddwd",
        "wwwwwddwwwdd",
        "wwwwwddwwwdd",
        "wwwwwddwwwdd",
        "wwwwwddwwwdd",
        "wwwwwdwdddwd",
        "wwwwwwdddddw",
        "wwwwwwwwwwww",
    },
    // 5: unlinked
    {
        "wwwwwwwwwwww",
        "wbbbbwwwwwww",
        "bwbbwbwwwwww",
        "bbwwbbwwbwww",
        "bbwwbbwbwwww",
        "bbwwbbwwwwww",
        "bwbbwbwwwwww",
        "wbbbbwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwbbbbw",
        "wwwwwwbwbbwb",
        "wwwwwwbbwwbb",
        "wwwwbwbbwwbb",
        "wwwbwwbbwwbb",
        "wwwwwwbwbbwb",
        "wwwwwwwbbbbw",
    },
    // 6: force-linked
    {
        "wwwwwwwwwwww",
        "wrrrrrwwwwww",
        "rwrrrwrwwwww",
        "rrwwwrrwwwww",
        "rrwwwrrwwwww",
        "rrwwwrrwwwww",
        "rrwwwrrwwwww",
        "rwrrrwrrrrrw",
        "wrrrrrwrrrwr",
        "wwwwwrrwwwrr",
        "wwwwwrrwwwrr",
        "wwwwwrrwwwrr",
        "wwwwwrrwwwrr",
        "wwwwwrwrrrwr",
        "wwwwwwrrrrrw",
        "wwwwwwwwwwww",
    },
    // 7: owner action
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wggggggggggw",
        "gllllllllllg",
        "gllllllllllg",
        "gllllllllllg",
        "gllllllllllg",
        "gllllllllllg",
        "glkklkklkklg",
        "glkklkklkklg",
        "gllllllllllg",
        "wggggggggggw",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
    // 8: help
    {
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwbbbbwwww",
        "wwwbwwwwbwww",
        "wwbwwbbwwbww",
        "wbbbbbbwwbbw",
        "wbbbbbwwbbbw",
        "wbbbbwwbbbbw",
        "wbbbbwwbbbbw",
        "wwbbbbbbbbww",
        "wwwbbwwbbwww",
        "wwwwbbbbwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
        "wwwwwwwwwwww",
    },
};

// Maps one letter of the icon table to its colour. Any letter outside the palette, 'w' included,
// falls through to white, so an unknown letter draws as background instead of failing.
qw::Colour PaletteColour(char c) {
    switch (c) {
    case 'k':
        return qw::MakeRGB(0, 0, 0);
    case 'd':
        // The three greys step by 64, from dark ('d') through grey ('g') to light ('l').
        return qw::MakeRGB(64, 64, 64);
    case 'g':
        return qw::MakeRGB(128, 128, 128);
    case 'l':
        return qw::MakeRGB(192, 192, 192);
    case 'b':
        return qw::MakeRGB(0, 0, 255);
    case 'r':
        return qw::MakeRGB(255, 0, 0);
    case 'G':
        return qw::MakeRGB(0, 160, 0);
    default:
        // Every letter not listed above, white included, ends here.
        return qw::MakeRGB(255, 255, 255);
    }
}

} // namespace

// Draws icon `index` with its top-left corner at `at`, one pixel per letter. It reads kIconHeight
// rows of kIconWidth letters from kIcons, so those EdListModel constants must stay within the 16
// rows and 12 columns the table holds. Every pixel is filled, white included, so the icon paints
// over whatever was underneath.
void DrawLinkIcon(qw::DeviceContext& dc, int index, qw::Point at) {
    // An index outside 0..8 draws nothing and leaves the area as it was.
    if (index < 0 || index >= 9) return;
    for (int y = 0; y < EdListModel::kIconHeight; ++y) {
        const char* line = kIcons[index][y];
        // Runs of one colour become one rectangle.
        int x = 0;
        while (x < EdListModel::kIconWidth) {
            // end advances to the first letter that differs from line[x]. The loop stops at
            // kIconWidth, so the terminating NUL of a row is never read. Example: in a row
            // beginning "wwk", the first run ends at end = 2, covering columns 0 and 1 in white,
            // and x = 2 starts the black run.
            int end = x + 1;
            while (end < EdListModel::kIconWidth && line[end] == line[x]) ++end;
            // With at.y + y + 1 as the bottom, each rectangle covers one row. With at.x + end as
            // the right, it covers columns x to end - 1, so consecutive runs meet without
            // overlapping.
            dc.FillRect({at.x + x, at.y + y, at.x + end, at.y + y + 1},
                        qw::Brush::Solid(PaletteColour(line[x])));
            // Drawing continues at the first column of the next run, so each column of the row is
            // painted once.
            x = end;
        }
    }
}
