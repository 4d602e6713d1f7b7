#!/usr/bin/env python3
"""Writes overlap.ttf: a tiny font whose letter "A" is two squares drawn in the
same direction that overlap in the middle, as variable and hand-made fonts often
have. Filled by the non-zero rule the overlap is solid; by the even-odd rule it
would be a hole. Needs python3-fonttools; the output is committed."""
import os
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def square(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def main():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "space", "A"])
    fb.setupCharacterMap({0x20: "space", 0x41: "A"})
    empty = TTGlyphPen(None).glyph()
    pen = TTGlyphPen(None)
    square(pen, 100, 0, 600, 600)
    square(pen, 300, 200, 800, 800)
    fb.setupGlyf({".notdef": empty, "space": empty, "A": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "space": (300, 0), "A": (900, 100)})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": "Overlap Test", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    fb.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "overlap.ttf"))


if __name__ == "__main__":
    main()
