#pragma once
// How much of the comments shows, as the title screen edits it: their opacity,
// the part of the picture scrolling comments may use, a cap on comments at
// once, and the comment file's time offset. The renderer reads the values
// once per frame; posting and the table's jumps follow the offset.
#include "render/comment_display.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class DisplaySettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(int opacityPercent READ opacityPercent WRITE setOpacityPercent NOTIFY opacityChanged)
    Q_PROPERTY(QString area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(int maxOnScreen READ maxOnScreen WRITE setMaxOnScreen NOTIFY maxOnScreenChanged)
    Q_PROPERTY(double offsetSeconds READ offsetSeconds WRITE setOffsetSeconds NOTIFY offsetChanged)

    Q_PROPERTY(QString opacityText READ opacityText NOTIFY opacityChanged)
    Q_PROPERTY(QString maxOnScreenText READ maxOnScreenText NOTIFY maxOnScreenChanged)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY offsetChanged)
    Q_PROPERTY(QVariantList areaOptions READ areaOptions CONSTANT)
    Q_PROPERTY(int maxOnScreenLimit READ maxOnScreenLimit CONSTANT)
    Q_PROPERTY(double offsetLimit READ offsetLimit CONSTANT)

public:
    using QObject::QObject;

    const CommentDisplay& values() const { return m_values; }

    int opacityPercent() const { return m_values.opacityPercent; }
    QString area() const { return displayAreaName(m_values.area); }
    int maxOnScreen() const { return m_values.maxOnScreen; }
    double offsetSeconds() const { return m_values.offsetSeconds; }

    // Each kept in its range; an area name that is none of the four changes nothing.
    void setOpacityPercent(int percent);
    void setArea(const QString& name);
    void setMaxOnScreen(int count);
    void setOffsetSeconds(double seconds);
    // One tenth of a second earlier or later, from the buttons beside the slider.
    Q_INVOKABLE void nudgeOffset(int tenths);

    // Every value back to its start value.
    void resetToDefaults();

    QString opacityText() const;     // "100%"
    QString maxOnScreenText() const; // "無制限" or "50件"
    QString offsetText() const;      // "+0.0秒", "-2.5秒"
    static QVariantList areaOptions();
    static int maxOnScreenLimit() { return kMaxOnScreenLimit; }
    static double offsetLimit() { return kMaxCommentOffsetSeconds; }

signals:
    void opacityChanged();
    void areaChanged();
    void maxOnScreenChanged();
    void offsetChanged();

private:
    CommentDisplay m_values;
};

} // namespace lumaflux
