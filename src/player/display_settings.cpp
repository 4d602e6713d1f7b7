#include "player/display_settings.h"

#include <cmath>

namespace lumaflux {

void DisplaySettings::setOpacityPercent(int percent)
{
    const int bounded = boundedOpacityPercent(percent);
    if (bounded == m_values.opacityPercent)
        return;
    m_values.opacityPercent = bounded;
    emit opacityChanged();
}

void DisplaySettings::setArea(const QString& name)
{
    const std::optional<DisplayArea> area = displayAreaFromName(name);
    if (!area || *area == m_values.area)
        return;
    m_values.area = *area;
    emit areaChanged();
}

void DisplaySettings::setMaxOnScreen(int count)
{
    const int bounded = boundedMaxOnScreen(count);
    if (bounded == m_values.maxOnScreen)
        return;
    m_values.maxOnScreen = bounded;
    emit maxOnScreenChanged();
}

void DisplaySettings::setOffsetSeconds(double seconds)
{
    const double bounded = boundedOffsetSeconds(seconds);
    if (bounded == m_values.offsetSeconds)
        return;
    m_values.offsetSeconds = bounded;
    emit offsetChanged();
}

void DisplaySettings::nudgeOffset(int tenths)
{
    setOffsetSeconds((std::round(m_values.offsetSeconds * 10) + tenths) / 10);
}

void DisplaySettings::resetToDefaults()
{
    setOpacityPercent(CommentDisplay{}.opacityPercent);
    setArea(displayAreaName(CommentDisplay{}.area));
    setMaxOnScreen(CommentDisplay{}.maxOnScreen);
    setOffsetSeconds(CommentDisplay{}.offsetSeconds);
}

QString DisplaySettings::opacityText() const
{
    return QStringLiteral("%1%").arg(m_values.opacityPercent);
}

QString DisplaySettings::maxOnScreenText() const
{
    if (m_values.maxOnScreen == 0)
        return QStringLiteral("無制限");
    return QStringLiteral("%1件").arg(m_values.maxOnScreen);
}

QString DisplaySettings::offsetText() const
{
    const double s = m_values.offsetSeconds;
    return QStringLiteral("%1%2秒").arg(s < 0 ? u"-" : u"+").arg(std::abs(s), 0, 'f', 1);
}

QVariantList DisplaySettings::areaOptions()
{
    static const std::pair<DisplayArea, const char*> labels[] = {
        {DisplayArea::Whole, "画面全体"},
        {DisplayArea::UpperThreeQuarters, "上 3/4"},
        {DisplayArea::UpperHalf, "上半分"},
        {DisplayArea::UpperQuarter, "上 1/4"},
    };
    QVariantList list;
    for (const auto& [area, label] : labels)
        list.append(QVariantMap{
            {QStringLiteral("value"), displayAreaName(area)}, {QStringLiteral("label"), QString::fromUtf8(label)}});
    return list;
}

} // namespace lumaflux
