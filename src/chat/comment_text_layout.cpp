#include "chat/comment_text_layout.h"

#include "emoji/emoji_sequences.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>

namespace lumaflux {

namespace {

// Whether a line that ends at position breaks at a word boundary (or at the
// end of the text), not inside a word.
bool endsAtBoundary(const QString& text, const QTextLine& line)
{
    const qsizetype end = line.textStart() + line.textLength();
    if (end >= text.size())
        return true;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(end);
    return breaks.isAtBoundary();
}

} // namespace

void CommentTextLayout::setText(const QString& text, const QFont& font)
{
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator); // a line break of plain text
    m_layout.setText(shown);
    m_layout.setFont(font);
    m_layout.setFormats(colourEmojiFormats(shown, font.pixelSize()));
    m_layout.setCacheEnabled(true);
}

CommentTextShape CommentTextLayout::layOut(double width, double firstLineIndent, double lineHeight)
{
    const bool wrap = width > 0;
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    const QString& text = m_layout.text();
    const double indent = wrap ? std::max(0.0, firstLineIndent) : firstLineIndent;

    // With a fixed line height every line's baseline keeps the same place in
    // its row, whatever taller faces (kanji, emoji) the line falls back to.
    const double ascent = QFontMetricsF(m_layout.font()).ascent();
    CommentTextShape shape;
    double y = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        double x = 0;
        if (shape.lineCount == 0 && !wrap) {
            x = indent;
        } else if (shape.lineCount == 0) {
            // After the indent, a word that would fit a whole line moves to
            // the next one instead of breaking; so does any text when the
            // indent leaves no room.
            shape.startsBelow = indent >= width;
            if (!shape.startsBelow) {
                line.setLineWidth(width - indent);
                if (!endsAtBoundary(text, line)) {
                    line.setLineWidth(width);
                    shape.startsBelow = endsAtBoundary(text, line);
                }
            }
            x = shape.startsBelow ? 0 : indent;
            if (shape.startsBelow)
                y += lineHeight > 0 ? lineHeight : line.height();
        }
        line.setLineWidth(wrap ? width - x : 1e6);
        line.setPosition(QPointF(x, lineHeight > 0 ? y + ascent - line.ascent() : y));
        y += lineHeight > 0 ? lineHeight : line.height();
        shape.widest = std::max(shape.widest, x + line.naturalTextWidth());
        shape.lastLineEnd = x + line.naturalTextWidth();
        ++shape.lineCount;
    }
    m_layout.endLayout();
    shape.height = y;
    return shape;
}

} // namespace lumaflux
