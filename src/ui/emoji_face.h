#pragma once
// The colour emoji face for the interface's labels: its name and the size
// that draws its pictures as large as the letters beside them.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class EmojiFace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
public:
    using QObject::QObject;
    QString family() const;
    // The face's pixel size for emoji beside letters of pixelSize.
    Q_INVOKABLE int pixelSize(int letterPixelSize) const;
};

} // namespace lumaflux
