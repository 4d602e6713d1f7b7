/*
 * Moves a cut position forwards or backwards to the nearest grapheme boundary, after clamping it
 * into the text; both directions rely on isCut() leaving the finder at the position.
 */
#include "comments/text_clusters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace lumaflux {

namespace {

// True when a cut at pos splits no cluster; otherwise the finder is left at pos.
bool isCut(QTextBoundaryFinder& finder, QStringView text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return true;
    finder.setPosition(pos);
    return finder.isAtBoundary();
}

} // namespace

qsizetype clusterEndFrom(QStringView text, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    if (isCut(finder, text, pos))
        return pos;
    // For e, U+0301, x and position 1, this gives 2, while clusterStartBefore() gives 0. The
    // finder reports -1 when it has no further boundary.
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? text.size() : end;
}

qsizetype clusterStartBefore(QStringView text, qsizetype pos)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    if (isCut(finder, text, pos))
        return pos;
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? 0 : start;
}

} // namespace lumaflux
