/*
 * Puts the colour emoji formats on each block of the attached document as Qt's highlighter visits
 * it.
 */
#include "ui/emoji_highlighter.h"

#include "emoji/emoji_sequences.h"

namespace lumaflux {

EmojiHighlighter::EmojiHighlighter(QObject* parent) : QSyntaxHighlighter(parent) { }

void EmojiHighlighter::setDocument(QQuickTextDocument* document)
{
    if (m_document == document)
        return;
    m_document = document;
    QSyntaxHighlighter::setDocument(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void EmojiHighlighter::setPixelSize(int pixelSize)
{
    if (m_pixelSize == pixelSize)
        return;
    m_pixelSize = pixelSize;
    // Text already formatted keeps its old emoji size until its block is highlighted again, so a
    // new size reruns the whole document.
    rehighlight();
    emit pixelSizeChanged();
}

void EmojiHighlighter::highlightBlock(const QString& text)
{
    for (const QTextLayout::FormatRange& range : colourEmojiFormats(text, m_pixelSize))
        setFormat(range.start, range.length, range.format);
}

} // namespace lumaflux
