/*
 * Turns the comments in a store into timed, placed lines for a subtitle script. The frame loop is
 * first played over a picture source that draws nothing, which leaves lane numbers in the store's
 * comments. A second pass reads those lanes and combines them with the frame geometry and the
 * measured text widths to give each line its times, colour and end points. The order matters,
 * since a comment without a lane is skipped.
 */
#include "render/ass_placement.h"

#include "comments/comment_rules.h"
#include "render/colour_glyphs.h"
#include "render/comment_font.h"
#include "render/comment_pass.h"
#include "render/frame_clock.h"
#include "render/frame_composer.h"
#include "render/frame_geometry.h"
#include "render/frame_throttle.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtEndian>

#include <limits>

namespace lumaflux {

namespace {

// Nothing to show: the replay only places comments.
class NoPicture final : public PictureSource {
public:
    explicit NoPicture(QSize size) : m_size(size) { }
    QSize naturalSize() const override { return m_size; }
    double duration() const override { return std::numeric_limits<double>::quiet_NaN(); }
    bool seek(double) override { return false; }
    void drawPicture(QImage&, const QRect&) override { }

private:
    QSize m_size;
};

// Plays the frame loop from the start past the last comment's end, so that
// every comment it shows has its lane.
void giveLanes(CommentStore& store, const ViewerSettings& settings, QSize size)
{
    if (store.comments().empty())
        return;
    NoPicture picture(size);
    FrameComposer composer(picture, store, settings, size);
    const double lastEndMs = getMaxFinishTimeMs(store.comments(), speedFactorFrom(settings.commentSpeed))
        + settings.display.offsetMs();
    // composeAt takes seconds, so the milliseconds are divided by 1000. One frame interval is
    // added so that the replay ends after the last comment has finished, not on its final moment.
    composer.composeAt((lastEndMs + FRAME_INTERVAL) / 1000);
}

} // namespace

AssFace assFaceFor(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Japanese);
    AssFace face;
    face.family = raw.familyName();
    const QByteArray os2 = raw.fontTable("OS/2");
    const double unitsPerEm = raw.unitsPerEm();
    // The Windows ascent and descent are big-endian 16-bit values at bytes 74 and 76, so the table
    // must have at least 78 bytes to be read this far.
    if (os2.size() >= 78 && unitsPerEm > 0) {
        const double winAscent = qFromBigEndian<quint16>(os2.constData() + 74);
        const double winDescent = qFromBigEndian<quint16>(os2.constData() + 76);
        if (winAscent + winDescent > 0) {
            face.cellPerEm = (winAscent + winDescent) / unitsPerEm;
            face.ascentPerEm = winAscent / unitsPerEm;
            return face;
        }
    }
    // Reached when the table is missing, too short or holds two zeros. With no pixel size to
    // divide by, the face keeps its default measures.
    if (raw.pixelSize() > 0) {
        face.cellPerEm = (raw.ascent() + raw.descent()) / raw.pixelSize();
        face.ascentPerEm = raw.ascent() / raw.pixelSize();
    }
    return face;
}

AssScript placeCommentsForAss(CommentStore& store, const ViewerSettings& settings, QSize size)
{
    giveLanes(store, settings, size);

    // The frame's sizes and fonts as the comment pass takes them.
    const QRectF vBox(QPointF(0, 0), size);
    const FrameGeometry g = computeFrameGeometry(vBox, settings.outlineWidth, settings.display.area);
    FontFamilyRegistry fonts;
    const int familyId = fonts.familyId(commentFontFamily(settings));
    const double speedFactor = speedFactorFrom(settings.commentSpeed);
    const QColor standardColour(
        settings.defaultColor.isEmpty() ? kStandardCommentColor.toString() : settings.defaultColor);

    AssScript script;
    script.pictureSize = size;
    // The face holds ratios to the em, so the one taken at the standard size also serves big and
    // small lines.
    script.face = assFaceFor(fonts.font(familyId, g.effectiveFontSize));
    script.fontSize = g.effectiveFontSize;
    script.colour = standardColour;
    script.outlineWidth = g.strokeW / 2.0; // the program's pen is centred on the glyph's edge
    script.opacity = settings.display.opacity();
    const double offsetMs = settings.display.offsetMs(); // every comment shows that much later

    for (const Comment& c : store.comments()) {
        if (c.hidden || !c.hasLane()) // filtered out, left off by the cap, or never shown
            continue;
        const QString text = oneLineText(c.body);
        // The speed factor shortens the stay: 4 s at factor 2 gives 4 / 2 * 1000 = 2000 ms.
        const double durationMs = getDuration(c.body) / speedFactor * 1000;
        AssLine line;
        const double shownAtMs = c.vposMs + offsetMs;
        line.startMs = assTick(shownAtMs);
        line.endMs = assTick(shownAtMs + durationMs);
        // assTick stops at 0, so a comment that ended before the start has both times at 0 and is
        // dropped here.
        if (text.isEmpty() || line.endMs <= line.startMs)
            continue;
        const CommandStyle style = parseCommands(c.commands, settings.defaultColor);
        line.text = text;
        line.fontSize = commentFontSize(g.effectiveFontSize, style.big, style.small);
        line.colour = settings.forceColor ? standardColour : QColor(style.color);
        const double textWidth = measureTextWidth(fonts.font(familyId, line.fontSize), text);
        // The step uses the line's own font size, so the same lane number lies further from the
        // edge for a big comment than for a small one.
        const double fixedStep = line.fontSize + g.fixedRowGap;
        switch (style.position) {
        case CommentPosition::Naka: {
            // Where the program draws it at the line's (rounded) ends: the same
            // straight path, whatever the rounding.
            const auto leftAt = [&](double ms) {
                // At the unrounded start the left edge is at the picture's right side, and at the
                // end the text is just out on the left. With width 1280, text 200 and 4000 ms,
                // halfway gives 1280 - 1480 * 0.5 = 540.
                return vBox.right() - (vBox.width() + textWidth) * ((ms - shownAtMs) / durationMs);
            };
            const double y = g.topPadding + double(c.assignedLane) * g.laneHeight;
            line.from = QPointF(leftAt(line.startMs), y);
            line.to = QPointF(leftAt(line.endMs), y);
            break;
        }
        case CommentPosition::Ue:
            line.centred = true;
            line.from = line.to = QPointF(vBox.center().x(), g.topPadding + c.assignedLane * fixedStep);
            break;
        case CommentPosition::Shita:
            line.centred = true;
            // Lanes count upwards from the bottom, and y is the baseline: height 720, padding 10,
            // step 40 and lane 2 give 720 - 10 - 80 = 630.
            line.from = line.to = QPointF(
                vBox.center().x(), vBox.height() - g.bottomPadding - c.assignedLane * fixedStep);
            break;
        }
        script.lines.push_back(std::move(line));
    }
    return script;
}

} // namespace lumaflux
