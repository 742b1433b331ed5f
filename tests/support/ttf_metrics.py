#!/usr/bin/env python3
"""Reads a TrueType file's own tables (head, hhea, hmtx, cmap format 4) and
prints the numbers that the drawing-layer tests expect: units per em, ascender
and descender, and the advance widths of a text, so that the expected values in
tests/platform/ui/ come from the font itself and not from the toolkit.

usage: ttf_metrics.py FONT.ttf TEXT [CELL_HEIGHT]
"""
import struct
import sys


def tables(data):
    count = struct.unpack_from(">H", data, 4)[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        out[tag.decode()] = (offset, length)
    return out


def glyph_index(data, cmap_offset, code):
    n = struct.unpack_from(">H", data, cmap_offset + 2)[0]
    for i in range(n):
        pid, eid, off = struct.unpack_from(">HHI", data, cmap_offset + 4 + 8 * i)
        sub = cmap_offset + off
        if struct.unpack_from(">H", data, sub)[0] != 4 or (pid, eid) not in ((3, 1), (0, 3)):
            continue
        segx2 = struct.unpack_from(">H", data, sub + 6)[0]
        ends = sub + 14
        starts = ends + segx2 + 2
        deltas = starts + segx2
        ranges = deltas + segx2
        for s in range(segx2 // 2):
            end = struct.unpack_from(">H", data, ends + 2 * s)[0]
            start = struct.unpack_from(">H", data, starts + 2 * s)[0]
            if start <= code <= end:
                delta = struct.unpack_from(">h", data, deltas + 2 * s)[0]
                ro = struct.unpack_from(">H", data, ranges + 2 * s)[0]
                if ro == 0:
                    return (code + delta) & 0xFFFF
                g = struct.unpack_from(">H", data, ranges + 2 * s + ro + 2 * (code - start))[0]
                return (g + delta) & 0xFFFF if g else 0
    return 0


def main():
    path, text = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    t = tables(data)
    upem = struct.unpack_from(">H", data, t["head"][0] + 18)[0]
    ascender, descender, _gap = struct.unpack_from(">hhh", data, t["hhea"][0] + 4)
    nhmetrics = struct.unpack_from(">H", data, t["hhea"][0] + 34)[0]
    hmtx = t["hmtx"][0]
    total = 0
    for ch in text:
        g = glyph_index(data, t["cmap"][0], ord(ch))
        g = min(g, nhmetrics - 1)
        total += struct.unpack_from(">H", data, hmtx + 4 * g)[0]
    print(f"units per em {upem}, ascender {ascender}, descender {descender}, advance of {text!r} {total}")
    if len(sys.argv) > 3:
        cell = float(sys.argv[3])
        em = cell * upem / (ascender - descender)
        print(f"cell {cell}: em {em:.4f}, ascent {ascender * em / upem:.3f}, width {total * em / upem:.3f}")


if __name__ == "__main__":
    main()
