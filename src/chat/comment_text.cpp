/*
 * Property and width changes lead to relayout, which updates m_layout, keeps the resulting shape,
 * publishes it as the implicit size and schedules a repaint; paint just draws the finished lines.
 * Colour skips the layout, as it is only the pen used in paint.
 */
#include "chat/comment_text.h"

#include <QPainter>

namespace lumaflux {

CommentText::CommentText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CommentText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    relayout(true);
    emit textChanged();
}

void CommentText::setFont(const QFont& font)
{
    if (m_font == font)
        return;
    m_font = font;
    relayout(true);
    emit fontChanged();
}

void CommentText::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void CommentText::setLineHeight(qreal height)
{
    if (m_lineHeight == height)
        return;
    m_lineHeight = height;
    relayout(false);
    emit lineHeightChanged();
}

void CommentText::setFirstLineIndent(qreal indent)
{
    if (m_firstLineIndent == indent)
        return;
    m_firstLineIndent = indent;
    relayout(false);
    emit firstLineIndentChanged();
}

void CommentText::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Calls to relayout made before completion returned early, so the first layout happens here.
    relayout(true);
}

void CommentText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // relayout sets the implicit height, which can change the item's height and lead back here;
    // reacting to width alone keeps that from repeating.
    if (newGeometry.width() != oldGeometry.width())
        relayout(false);
}

void CommentText::relayout(bool textOrFont)
{
    // Cleared before the completeness check, so that text or a font set early is still picked up
    // by the first layout.
    if (textOrFont)
        m_textSet = false;
    if (!isComponentComplete())
        return;
    // Changes of width, indent or line height reuse the text and formats already set and only
    // break the lines again.
    if (!m_textSet) {
        m_layout.setText(m_text, m_font);
        m_textSet = true;
    }
    m_shape = m_layout.layOut(width(), m_firstLineIndent, m_lineHeight);
    setImplicitSize(m_shape.widest, m_shape.height);
    update();
    emit laidOut();
}

void CommentText::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(m_color);
    m_layout.draw(*painter);
}

} // namespace lumaflux
