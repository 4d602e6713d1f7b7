#pragma once
// How much of the comments the viewer wants on the picture: how opaque they
// are, the part of the picture scrolling comments may use, how many may stand
// on it at once, and how far the whole comment file is shifted in time. The
// start values change nothing: every comment at full strength over the whole
// picture, at its own time.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace lumaflux {

enum class DisplayArea { Whole, UpperThreeQuarters, UpperHalf, UpperQuarter };

inline constexpr int kMinCommentOpacityPercent = 10;
inline constexpr int kMaxOnScreenLimit = 500;          // the largest cap a viewer can set
inline constexpr double kMaxCommentOffsetSeconds = 60; // either way

struct CommentDisplay {
    int opacityPercent = 100;              // 10 to 100, over each comment's own alpha
    DisplayArea area = DisplayArea::Whole; // where scrolling comments may run
    int maxOnScreen = 0;                   // 0: no cap; else comments beyond it are left off
    double offsetSeconds = 0;              // -60 to 60 on a 0.1 grid; positive: comments later

    double opacity() const { return opacityPercent / 100.0; }
    double offsetMs() const { return offsetSeconds * 1000; }
    friend bool operator==(const CommentDisplay&, const CommentDisplay&) = default;
};

// The words the command line and the settings file use: "whole",
// "upper-3/4", "upper-half", "upper-1/4".
QString displayAreaName(DisplayArea area);
std::optional<DisplayArea> displayAreaFromName(QStringView name);
const QStringList& displayAreaNames();

// The share of the picture's height the area covers, from the top.
double displayAreaShare(DisplayArea area);

// How many of the picture's scrolling lanes lie in the area: the same share of
// them, from the top, and always at least one.
int lanesInArea(int totalLanes, DisplayArea area);

// The values kept in range: opacity to 10..100, the cap to 0..500, the
// offset to -60..60 s on the 0.1 s grid (a value that is not a number: 0).
int boundedOpacityPercent(double percent);
int boundedMaxOnScreen(double count);
double boundedOffsetSeconds(double seconds);

} // namespace lumaflux
