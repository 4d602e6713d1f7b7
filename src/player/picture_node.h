#pragma once
// The scene-graph node of an item that shows one picture computed on the CPU.
#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>

namespace lumaflux {

// Shows picture over rect in the node made earlier (or a new one); uploads it
// again only when pictureChanged, which it then clears. No picture, no node.
inline QSGNode* showPicture(
    QQuickWindow* window, QSGNode* oldNode, const QImage& picture, bool& pictureChanged, const QRectF& rect)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (picture.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        pictureChanged = true;
    }
    if (pictureChanged) {
        node->setTexture(window->createTextureFromImage(picture));
        pictureChanged = false;
    }
    node->setRect(rect);
    return node;
}

} // namespace lumaflux
