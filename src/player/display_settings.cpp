/*
 * Bounds each edited value and hands it to assign with the field that holds it and the signal that
 * belongs to it. Nudging and resetting go through the same setters, so the bounds hold on those
 * paths too.
 */
#include "player/display_settings.h"

#include "player/assign_setting.h"

#include <cmath>

namespace lumaflux {

void DisplaySettings::setOpacityPercent(int percent)
{
    assign(m_values.opacityPercent, boundedOpacityPercent(percent), &DisplaySettings::opacityChanged, this);
}

void DisplaySettings::setArea(const QString& name)
{
    if (const std::optional<DisplayArea> area = displayAreaFromName(name))
        assign(m_values.area, *area, &DisplaySettings::areaChanged, this);
}

void DisplaySettings::setMaxOnScreen(int count)
{
    assign(m_values.maxOnScreen, boundedMaxOnScreen(count), &DisplaySettings::maxOnScreenChanged, this);
}

void DisplaySettings::setOffsetSeconds(double seconds)
{
    assign(m_values.offsetSeconds, boundedOffsetSeconds(seconds), &DisplaySettings::offsetChanged, this);
}

void DisplaySettings::nudgeOffset(int tenths)
{
    // Works in whole tenths so that binary fractions do not pile up over many nudges: -2.5 with
    // tenths 1 gives (-25 + 1) / 10 = -2.4.
    setOffsetSeconds((std::round(m_values.offsetSeconds * 10) + tenths) / 10);
}

void DisplaySettings::resetToDefaults()
{
    setOpacityPercent(CommentDisplay{}.opacityPercent);
    // setArea takes a name, so the default area goes out as a name and is parsed back.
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
    // The sign is chosen apart from the magnitude, so that zero and positive offsets carry a plus.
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
    // Each value is a name for setArea to parse; the label is only for display.
    for (const auto& [area, label] : labels)
        list.append(QVariantMap{
            {QStringLiteral("value"), displayAreaName(area)}, {QStringLiteral("label"), QString::fromUtf8(label)}});
    return list;
}

} // namespace lumaflux
