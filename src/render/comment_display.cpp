/*
 * Keeps the viewer's display choices within what the program can use. One table ties each area to
 * its word and its share of the height, and the naming, parsing and lane functions all read it.
 * The bounded functions turn a raw number into one on the right grid and in range.
 */
#include "render/comment_display.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

struct AreaWord {
    DisplayArea area;
    const char16_t* name;
    double share;
};

constexpr AreaWord kAreas[] = {
    {DisplayArea::Whole, u"whole", 1.0},
    {DisplayArea::UpperThreeQuarters, u"upper-3/4", 0.75},
    {DisplayArea::UpperHalf, u"upper-half", 0.5},
    {DisplayArea::UpperQuarter, u"upper-1/4", 0.25},
};

const AreaWord& wordFor(DisplayArea area)
{
    for (const AreaWord& word : kAreas)
        if (word.area == area)
            return word;
    // Reached only by a value outside the enum, which then counts as the whole picture.
    return kAreas[0];
}

} // namespace

QString displayAreaName(DisplayArea area)
{
    return QString::fromUtf16(wordFor(area).name);
}

std::optional<DisplayArea> displayAreaFromName(QStringView name)
{
    for (const AreaWord& word : kAreas)
        if (name == QStringView(word.name))
            return word.area;
    return std::nullopt;
}

const QStringList& displayAreaNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const AreaWord& word : kAreas)
            list << QString::fromUtf16(word.name);
        return list;
    }();
    return names;
}

double displayAreaShare(DisplayArea area)
{
    return wordFor(area).share;
}

int lanesInArea(int totalLanes, DisplayArea area)
{
    if (area == DisplayArea::Whole)
        return totalLanes;
    // Rounded down: 11 lanes at 0.75 give 8.25, so 8. A quarter of 3 lanes would floor to 0 and is
    // raised to 1.
    return std::max(1, int(std::floor(totalLanes * displayAreaShare(area))));
}

int boundedOpacityPercent(double percent)
{
    // Tested first because clamp lets a NaN through, and converting one to int is undefined.
    if (std::isnan(percent))
        return 100;
    return int(std::clamp(std::round(percent), double(kMinCommentOpacityPercent), 100.0));
}

int boundedMaxOnScreen(double count)
{
    if (std::isnan(count))
        return 0;
    return int(std::clamp(std::round(count), 0.0, double(kMaxOnScreenLimit)));
}

double boundedOffsetSeconds(double seconds)
{
    // An infinity goes to the limit on its own side, so minus infinity gives -60.
    if (!std::isfinite(seconds))
        return std::isnan(seconds) ? 0 : std::copysign(kMaxCommentOffsetSeconds, seconds);
    // 1.26 becomes 12.6, rounds to 13 and comes back as 1.3.
    const double tenths = std::round(std::clamp(seconds, -kMaxCommentOffsetSeconds, kMaxCommentOffsetSeconds) * 10);
    return tenths / 10 + 0.0; // + 0.0: never a negative zero
}

} // namespace lumaflux
