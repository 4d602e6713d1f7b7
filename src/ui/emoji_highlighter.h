#pragma once
// Draws every emoji sequence of an editable text whole from the colour face.
// Qt's single-line field lays out its text without formats, so a sequence
// like 🏳️‍🌈 falls apart there into a white flag and a rainbow while typing;
// an editor with a document takes the same formats the chat's lines use.
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QtQmlIntegration>

namespace lumaflux {

class EmojiHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // The editor's letter size, which sets the size the emoji are drawn at.
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)

public:
    explicit EmojiHighlighter(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int pixelSize);

signals:
    void documentChanged();
    void pixelSizeChanged();

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<QQuickTextDocument> m_document;
    int m_pixelSize = 0;
};

} // namespace lumaflux
