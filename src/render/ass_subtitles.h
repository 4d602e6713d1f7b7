#pragma once
// The text of an ASS (Advanced SubStation Alpha) subtitle script that shows
// the comments where and when the program draws them. Records in, text out:
// where each comment stands is settled beforehand (ass_placement.h).
#include <QColor>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringView>

#include <vector>

namespace lumaflux {

// The comment face as libass sizes it. An ASS font size is the height of the
// face's Windows cell (usWinAscent + usWinDescent), not its em as the
// program's pixel sizes are, and a line's top stands one cell ascent above
// its baseline.
struct AssFace {
    QString family;
    double cellPerEm = 1;     // (usWinAscent + usWinDescent) / unitsPerEm
    double ascentPerEm = 0.8; // usWinAscent / unitsPerEm
};

// One comment in the script.
struct AssLine {
    double startMs = 0; // on the script's tick, 10 ms
    double endMs = 0;
    QString text;     // plain text on one line, escaped when written
    int fontSize = 0; // the program's pixel size (the em)
    QColor colour;
    // A scrolling comment: the left end of its baseline at startMs and at
    // endMs. A fixed one (top or bottom row): the middle of its baseline, the
    // same at both.
    bool centred = false;
    QPointF from;
    QPointF to;
};

struct AssScript {
    QSize pictureSize;
    AssFace face;
    int fontSize = 0; // the script style's size (the picture's normal comment size)
    QColor colour = Qt::white;
    double outlineWidth = 0; // beyond the glyph's edge, in picture pixels
    double opacity = 1;      // of the fill and the outline, each
    std::vector<AssLine> lines;
};

// The whole script, UTF-8 once encoded.
QString assScriptText(const AssScript& script);

// The script's time of a moment: h:mm:ss.cc (hundredths, to the nearest; 0
// and later).
QString assTime(double ms);
// The moment rounded onto the script's tick of 10 ms, 0 and later.
double assTick(double ms);

// A colour as ASS writes it in overrides: &HBBGGRR&.
QString assColour(const QColor& colour);

// A comment's text as the script holds it: on one line, breaks and other
// control characters as spaces, and nothing libass would read as an override
// block, a line break or a hard space; spaces at its ends kept.
QString assPlainText(QStringView text);

} // namespace lumaflux
