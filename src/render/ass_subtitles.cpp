#include "render/ass_subtitles.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

constexpr QStringView kStyleName = u"Comment";
// Kept between a backslash and the letter after it so that libass reads no
// \N, \n or \h there: a character that takes no room.
constexpr char16_t kWordJoiner = 0x2060;

// A coordinate or size with at most two decimals, no trailing zeros.
QString assNumber(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

// A style colour: &HAABBGGRR, alpha 00 for opaque.
QString assStyleColour(const QColor& colour)
{
    return QStringLiteral("&H%1%2%3%4")
        .arg(255 - colour.alpha(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The colour at the comments' opacity (the line's own colour overrides keep it).
QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

// A family name as a style field: commas would end the field.
QString styleField(QString text)
{
    for (QChar& ch : text)
        if (ch == u',' || ch.unicode() < 0x20)
            ch = u' ';
    return text;
}

// The override block that places and colours one line: its top-left corner
// (scrolling) or top middle (fixed) one cell ascent above the baseline.
QString overrides(const AssScript& script, const AssLine& line)
{
    const double ascent = script.face.ascentPerEm * line.fontSize;
    QString tags;
    if (line.centred) {
        tags = QStringLiteral("\\an8\\pos(%1,%2)").arg(assNumber(line.from.x()), assNumber(line.from.y() - ascent));
    } else {
        tags = QStringLiteral("\\an7\\move(%1,%2,%3,%4)")
                   .arg(assNumber(line.from.x()), assNumber(line.from.y() - ascent), assNumber(line.to.x()),
                       assNumber(line.to.y() - ascent));
    }
    if (line.fontSize != script.fontSize)
        tags += QStringLiteral("\\fs") + assNumber(line.fontSize * script.face.cellPerEm);
    if (line.colour.rgb() != script.colour.rgb())
        tags += QStringLiteral("\\c") + assColour(line.colour);
    return u'{' + tags + u'}';
}

} // namespace

double assTick(double ms)
{
    return std::max(0.0, std::round(ms / 10)) * 10;
}

QString assTime(double ms)
{
    const qint64 cs = qint64(assTick(ms) / 10);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360000)
        .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

QString assColour(const QColor& colour)
{
    return QStringLiteral("&H%1%2%3&")
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString assPlainText(QStringView text)
{
    // libass trims plain spaces at a line's ends; hard spaces stay, as the
    // program draws them.
    qsizetype first = 0;
    while (first < text.size() && (text[first] == u' ' || text[first].unicode() < 0x20))
        ++first;
    qsizetype last = text.size();
    while (last > first && (text[last - 1] == u' ' || text[last - 1].unicode() < 0x20))
        --last;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u' ' || ch.unicode() < 0x20) { // breaks, tabs and the rest: one line
            out += (i < first || i >= last) ? QStringLiteral("\\h") : QStringLiteral(" ");
        } else if (ch == u'{' || ch == u'}') {
            out += u'\\';
            out += ch;
        } else if (ch == u'\\') {
            out += ch;
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            if (next == u'N' || next == u'n' || next == u'h')
                out += QChar(kWordJoiner);
        } else {
            out += ch;
        }
    }
    return out;
}

QString assScriptText(const AssScript& script)
{
    QStringList lines{
        QStringLiteral("[Script Info]"),
        QStringLiteral("; Comments of lumaflux-radur, placed as the player draws them"),
        QStringLiteral("ScriptType: v4.00+"),
        QStringLiteral("PlayResX: %1").arg(script.pictureSize.width()),
        QStringLiteral("PlayResY: %1").arg(script.pictureSize.height()),
        QStringLiteral("WrapStyle: 2"), // one line, as drawn
        QStringLiteral("ScaledBorderAndShadow: yes"),
        QStringLiteral("YCbCr Matrix: None"),
        QString(),
        QStringLiteral("[V4+ Styles]"),
        QStringLiteral("Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                       "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                       "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding"),
        QStringLiteral("Style: %1,%2,%3,%4,%4,%5,&H00000000,-1,0,0,0,100,100,0,0,1,%6,0,7,0,0,0,1")
            .arg(kStyleName, styleField(script.face.family), assNumber(script.fontSize * script.face.cellPerEm),
                assStyleColour(faded(script.colour, script.opacity)), assStyleColour(faded(Qt::black, script.opacity)),
                assNumber(script.outlineWidth)),
        QString(),
        QStringLiteral("[Events]"),
        QStringLiteral("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text"),
    };
    for (const AssLine& line : script.lines) {
        lines << QStringLiteral("Dialogue: 0,%1,%2,%3,,0,0,0,,%4%5")
                     .arg(assTime(line.startMs), assTime(line.endMs), kStyleName, overrides(script, line),
                         assPlainText(line.text));
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace lumaflux
