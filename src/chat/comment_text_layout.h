#pragma once
// Comment text laid out as a browser lays out an inline paragraph: plain
// text with its spaces and line breaks, wrapped at word boundaries (a word
// longer than the line breaks where it must), each emoji sequence shaped
// whole from the colour face, and a first line that may start further right,
// after a name that stands before the text on the same line.
#include <QFont>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace lumaflux {

struct CommentTextShape {
    double height = 0;
    double widest = 0;      // the right end of the widest line
    double lastLineEnd = 0; // where the text of the last line ends
    int lineCount = 0;
    // The first word did not fit after the indent: the text starts a line lower.
    bool startsBelow = false;
};

class CommentTextLayout {
public:
    void setText(const QString& text, const QFont& font);
    // Lines of the given width, each lineHeight high (0: the font's own
    // height), the first starting at firstLineIndent. A width of 0 or less
    // does not wrap.
    CommentTextShape layOut(double width, double firstLineIndent, double lineHeight);
    // The laid-out lines from (0, 0), in the painter's pen.
    void draw(QPainter& painter) const { m_layout.draw(&painter, QPointF(0, 0)); }
    // The lines and glyphs as laid out.
    const QTextLayout& textLayout() const { return m_layout; }

private:
    QTextLayout m_layout;
};

} // namespace lumaflux
