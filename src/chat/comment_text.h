#pragma once
// A view of comment text (chat lines, the title screen's preview and table):
// always plain text, wrapped at word boundaries, emoji sequences drawn whole
// from the colour face. Qt Quick's Text takes each character's face on its
// own and breaks such sequences apart.
#include "chat/comment_text_layout.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class CommentText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The height of every line; 0: the font's own.
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    // Where the first line starts, after something that stands before the text.
    Q_PROPERTY(qreal firstLineIndent READ firstLineIndent WRITE setFirstLineIndent NOTIFY firstLineIndentChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)
    // Where the text of the last line ends, from the left edge.
    Q_PROPERTY(qreal lastLineEnd READ lastLineEnd NOTIFY laidOut)
    // The first word did not fit after the indent: the text starts a line lower.
    Q_PROPERTY(bool startsBelow READ startsBelow NOTIFY laidOut)
    // Comment text is never read as markup.
    Q_PROPERTY(Qt::TextFormat textFormat READ textFormat CONSTANT)

public:
    explicit CommentText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal height);
    qreal firstLineIndent() const { return m_firstLineIndent; }
    void setFirstLineIndent(qreal indent);
    int lineCount() const { return m_shape.lineCount; }
    qreal lastLineEnd() const { return m_shape.lastLineEnd; }
    bool startsBelow() const { return m_shape.startsBelow; }
    Qt::TextFormat textFormat() const { return Qt::PlainText; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void lineHeightChanged();
    void firstLineIndentChanged();
    void laidOut();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Lays the text out again once the item is complete; before that, its
    // properties are still being set one by one.
    void relayout(bool textOrFont);

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::black;
    qreal m_lineHeight = 0;
    qreal m_firstLineIndent = 0;
    CommentTextLayout m_layout;
    CommentTextShape m_shape;
    bool m_textSet = false; // the layout holds the current text and font
};

} // namespace lumaflux
