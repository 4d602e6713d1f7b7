#include "render/comment_pass.h"

#include "comments/comment_rules.h"
#include "comments/text_clusters.h"
#include "render/colour_glyphs.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace lumaflux {

QString oneLineText(QStringView text)
{
    QString line = text.toString();
    for (QChar& ch : line)
        if (ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == u'\f')
            ch = u' ';
    return line;
}

int commentFontSize(int effectiveFontSize, bool big, bool small)
{
    int size = effectiveFontSize;
    if (big)
        size = int(near(effectiveFontSize * 1.35));
    if (small)
        size = int(near(effectiveFontSize * 0.75));
    return size;
}

CommentPass::CommentPass(SpeechTrigger::SpeakHook speak) : m_speech(std::move(speak))
{
    m_lanes.setMeasure([this](const QFont& font, const QString& text) { return measure(font, text); });
}

double CommentPass::measure(const QFont& font, const QString& text)
{
    ++m_measured;
    return measureTextWidth(font, text);
}

void CommentPass::run(
    QPainter& painter, std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings)
{
    m_geometry = computeFrameGeometry(vBox, settings.outlineWidth, settings.display.area);
    m_painter.beginFrame();
    m_drawn = 0;
    m_measured = 0;
    m_buried = 0;
    const size_t windowLo = lowerBoundVpos(comments, t - MAX_COMMENT_DURATION_MS);
    const size_t windowHi = lowerBoundVpos(comments, t + 1);
    // The speech trigger, then, in store order, a lane for each comment that
    // comes into view while the picture has room for it.
    m_speech.handOverAt(comments, t);
    const double speedFactor = settings.speedFactor();
    const int cap = settings.display.maxOnScreen;
    followCap(comments, cap);
    int onPicture = cap > 0 ? countOnPicture(comments, windowLo, windowHi, t, speedFactor) : 0;
    PileFinder piles;
    m_visible.clear();
    for (size_t i = windowLo; i < windowHi; ++i) {
        Comment& c = comments[i];
        if (c.hidden || c._capped) // filtered out or left off: neither drawn nor given a lane
            continue;
        const double durationMs = (getDuration(c.body) / speedFactor) * 1000;
        const double elapsed = t - c.vposMs;
        if (!(elapsed >= 0 && elapsed <= durationMs))
            continue;
        if (!c.hasLane()) {
            if (cap > 0 && onPicture >= cap) { // dropped for good, not kept waiting
                c._capped = true;
                continue;
            }
            place(comments, c, elapsed, durationMs, vBox, settings, piles);
            ++onPicture;
        }
        m_visible.push_back(Visible{i, durationMs, c.vposMs, c.assignedLane, c._laneFamily});
    }
    // Newest first, so that each pile keeps the comments drawn last.
    m_shown.clear();
    m_piles.begin();
    for (auto it = m_visible.rbegin(); it != m_visible.rend(); ++it) {
        if (m_piles.shows(it->vposMs, it->family, it->lane))
            m_shown.push_back(*it);
        else
            ++m_buried;
    }
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        Comment& c = comments[it->index];
        drawComment(painter, c, t - c.vposMs, it->durationMs, vBox, settings);
        ++m_drawn;
    }
    m_painter.endFrame(painter);
}

void CommentPass::placeOnly(std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings)
{
    m_geometry = computeFrameGeometry(vBox, settings.outlineWidth, settings.display.area);
    const size_t windowLo = lowerBoundVpos(comments, t - MAX_COMMENT_DURATION_MS);
    const size_t windowHi = lowerBoundVpos(comments, t + 1);
    const double speedFactor = settings.speedFactor();
    const int cap = settings.display.maxOnScreen;
    followCap(comments, cap);
    int onPicture = cap > 0 ? countOnPicture(comments, windowLo, windowHi, t, speedFactor) : 0;
    // Played on from the last call over the same comments at the same speed:
    // whatever was visible then has its lane, so only the comments that began
    // since can need one.
    const PlacedUpTo now{comments.data(), comments.size(), speedFactor, t};
    size_t from = windowLo;
    if (now.data == m_placedUpTo.data && now.size == m_placedUpTo.size && now.speedFactor == m_placedUpTo.speedFactor
        && t >= m_placedUpTo.t)
        from = std::max(from, lowerBoundVpos(comments, m_placedUpTo.t));
    m_placedUpTo = now;
    PileFinder piles;
    for (size_t i = from; i < windowHi; ++i) {
        Comment& c = comments[i];
        if (c.hasLane() || c.hidden || c._capped)
            continue;
        const double durationMs = (getDuration(c.body) / speedFactor) * 1000;
        const double elapsed = t - c.vposMs;
        if (!(elapsed >= 0 && elapsed <= durationMs))
            continue;
        if (cap > 0 && onPicture >= cap) {
            c._capped = true;
            continue;
        }
        place(comments, c, elapsed, durationMs, vBox, settings, piles);
        ++onPicture;
    }
}

// A new cap (or none) decides afresh: the comments left off under the old one
// may come into view again.
void CommentPass::followCap(std::span<Comment> comments, int cap)
{
    if (cap == m_capInForce)
        return;
    m_capInForce = cap;
    for (Comment& c : comments)
        c._capped = false;
}

// The comments on the picture at t: visible, with their lane.
int CommentPass::countOnPicture(
    std::span<const Comment> comments, size_t from, size_t to, double t, double speedFactor) const
{
    int count = 0;
    for (size_t i = from; i < to; ++i) {
        const Comment& c = comments[i];
        if (!c.hasLane() || c.hidden || c._capped)
            continue;
        const double elapsed = t - c.vposMs;
        if (elapsed >= 0 && elapsed <= (getDuration(c.body) / speedFactor) * 1000)
            ++count;
    }
    return count;
}

QString CommentPass::shownText(const Comment& c, double elapsed, double durationMs, TextEffect effect) const
{
    QString displayText = oneLineText(c.body);
    if (effect == TextEffect::Typewriter) // never half an emoji: the cut moves to its cluster's end
        displayText.truncate(clusterEndFrom(displayText, typewriterLength(displayText.size(), elapsed, durationMs)));
    return displayText;
}

// The width of the shown text, from the record's cache unless the text changes every frame.
double CommentPass::commentWidth(
    Comment& c, const QFont& font, int fontSize, const QString& displayText, const FrameSettings& settings)
{
    if (settings.textEffect == TextEffect::Typewriter)
        return measure(font, displayText);
    const WidthCacheKey key{fontSize, settings.familyId};
    if (c._wCacheKey == key)
        return c._wCacheVal;
    const double width = measure(font, displayText);
    c._wCacheKey = key;
    c._wCacheVal = width;
    return width;
}

// The comment's lane, once for life. A scrolling comment that may lie under a
// pile is placed unmeasured: it is measured when drawn, or when a later
// comment's lane test needs its width.
void CommentPass::place(std::span<Comment> comments, Comment& c, double elapsed, double durationMs, const QRectF& vBox,
    const FrameSettings& settings, PileFinder& piles)
{
    const FrameGeometry& g = m_geometry;
    const CommandStyle style = parseCommands(c.commands, settings.defaultColor);
    c._laneFamily = int8_t(style.position);
    switch (style.position) {
    case CommentPosition::Naka: {
        const int fontSize = commentFontSize(g.effectiveFontSize, style.big, style.small);
        const QFont font = m_fonts.font(settings.familyId, fontSize);
        QString displayText = shownText(c, elapsed, durationMs, settings.textEffect);
        // Under the typewriter the width is not cached: the drawing measures it anyway.
        if (settings.textEffect == TextEffect::Typewriter || piles.mayBeBuried(comments, c.vposMs))
            c.assignedLane = m_lanes.allocateNaka(
                c.vposMs, durationMs, UnmeasuredText{font, std::move(displayText)}, vBox, g);
        else
            c.assignedLane = m_lanes.allocateNaka(
                c.vposMs, durationMs, commentWidth(c, font, fontSize, displayText, settings), vBox, g);
        break;
    }
    case CommentPosition::Ue: c.assignedLane = m_lanes.allocateUe(c.vposMs, durationMs); break;
    case CommentPosition::Shita: c.assignedLane = m_lanes.allocateShita(c.vposMs, durationMs); break;
    }
}

// Where the comment's text starts on the surface before any effect: the
// left end of its baseline.
QPointF CommentPass::basePosition(const Comment& c, CommentPosition position, int fontSize, double textWidth,
    double elapsed, double durationMs, const QRectF& vBox) const
{
    const FrameGeometry& g = m_geometry;
    const double fixedStep = fontSize + g.fixedRowGap;
    switch (position) {
    case CommentPosition::Naka:
        return QPointF((vBox.x() + vBox.width()) - (vBox.width() + textWidth) * (elapsed / durationMs),
            vBox.y() + g.topPadding + double(c.assignedLane) * g.laneHeight);
    case CommentPosition::Ue:
        return QPointF(vBox.x() + (vBox.width() - textWidth) / 2, vBox.y() + g.topPadding + c.assignedLane * fixedStep);
    case CommentPosition::Shita:
    default:
        return QPointF(vBox.x() + (vBox.width() - textWidth) / 2,
            vBox.y() + vBox.height() - g.bottomPadding - c.assignedLane * fixedStep);
    }
}

// The effects that move, turn, scale or fade the whole comment: they change
// its origin, or give it a transform (its origin then relative to it) or an
// opacity.
void CommentPass::applyMotion(CommentPaint& paint, QPointF& origin, const Comment& c, TextEffect effect, int fontSize,
    double textWidth, double elapsed, double durationMs, const QRectF& vBox) const
{
    const FrameGeometry& g = m_geometry;
    const bool hashed = effect == TextEffect::AllAround || effect == TextEffect::AllAround360
        || effect == TextEffect::Shake || effect == TextEffect::Glitch;
    const QString idStr = hashed ? idText(c.id) : QString();
    const FlyInTarget target{vBox, textWidth, g.topPadding, c.assignedLane, g.laneHeight};
    switch (effect) {
    case TextEffect::AllAround: origin = allAroundPosition(target, hashString(idStr), elapsed, durationMs); break;
    case TextEffect::AllAround360: origin = allAround360Position(target, hashString(idStr), elapsed, durationMs); break;
    case TextEffect::Rotate: {
        const double centerOffsetY = fontSize * 0.35;
        paint.transform.translate(origin.x() + textWidth / 2, origin.y() - centerOffsetY);
        paint.transform.rotateRadians(rotateAngle(elapsed));
        origin = QPointF(-textWidth / 2, centerOffsetY);
        break;
    }
    case TextEffect::Shake: origin += shakeOffset(hashString(idStr), elapsed, g.scaleRatio); break;
    case TextEffect::Pulse:
    case TextEffect::ZoomIn: {
        const double s = effect == TextEffect::Pulse ? pulseScale(elapsed) : zoomInScale(elapsed);
        paint.transform.translate(origin.x() + textWidth / 2, origin.y());
        paint.transform.scale(s, s);
        origin = QPointF(-textWidth / 2, 0);
        break;
    }
    case TextEffect::Glitch: origin += glitchOffset(idStr, elapsed, g.scaleRatio); break;
    case TextEffect::Blink: paint.opacity = blinkAlpha(elapsed); break;
    case TextEffect::FadeIn: paint.opacity = fadeInAlpha(elapsed); break;
    default: break;
    }
}

// Wave and bounce: character by character, each advancing by its own width,
// only those that can reach the surface (a long comment shows a few dozen of
// its characters at a time). A character of several code units (an emoji
// sequence, a flag, a letter with its marks) moves whole, as the code unit it
// starts at; the next goes on from its own first unit.
void CommentPass::placeCharacters(
    CommentPaint& paint, QPainter& painter, TextEffect effect, double elapsed, const FrameSettings& settings)
{
    const QString& text = paint.text;
    const QRectF area = paintableArea(painter);
    const double reach = widestPen(paint.look) * 10 + shadowReach(paint.look.shadow) + 2 * paint.fontSize;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    double cx = paint.origin.x();
    const double y = paint.origin.y();
    for (qsizetype i = 0; i < text.size() && cx <= area.right() + reach;) {
        const qsizetype end = std::max(clusters.toNextBoundary(), i + 1);
        const QStringView character = QStringView(text).sliced(i, end - i);
        const double advance = m_fonts.textAdvance(settings.familyId, paint.fontSize, character);
        if (cx + advance >= area.left() - reach) {
            const double wy = effect == TextEffect::Wave ? y + waveOffsetY(elapsed, i, m_geometry.scaleRatio)
                                                         : y + bounceOffsetY(elapsed, i, m_geometry.scaleRatio);
            paint.chars.push_back(PlacedChar{character.toString(), QPointF(cx, wy)});
        }
        cx += advance;
        i = end;
    }
}

void CommentPass::drawComment(
    QPainter& painter, Comment& c, double elapsed, double durationMs, const QRectF& vBox, const FrameSettings& settings)
{
    const FrameGeometry& g = m_geometry;
    const TextEffect effect = settings.textEffect;

    // Style and width.
    const CommandStyle style = parseCommands(c.commands, settings.defaultColor);
    const QColor color(settings.forceColor
            ? (settings.defaultColor.isEmpty() ? kStandardCommentColor.toString() : settings.defaultColor)
            : style.color);
    const int fontSize = commentFontSize(g.effectiveFontSize, style.big, style.small);
    const QString displayText = shownText(c, elapsed, durationMs, effect);
    const QFont font = m_fonts.font(settings.familyId, fontSize);
    const double textWidth = commentWidth(c, font, fontSize, displayText, settings);
    if (style.position == CommentPosition::Naka)
        m_lanes.learnWidth(c.assignedLane, c.vposMs, font, displayText, textWidth);

    // Place, then move.
    CommentPaint paint;
    QPointF origin = basePosition(c, style.position, fontSize, textWidth, elapsed, durationMs, vBox);
    applyMotion(paint, origin, c, effect, fontSize, textWidth, elapsed, durationMs, vBox);

    // Outline style, then the glow that the neon effect puts in place of its shadow.
    paint.look = resolveTextLook(settings.outlineStyle, color, g.strokeW, g.scaleRatio);
    if (effect == TextEffect::Neon) {
        paint.look.shadow = ShadowSpec{color, neonBlur(elapsed, g.scaleRatio), 0, 0};
        paint.neon = true;
    }
    paint.text = displayText;
    paint.font = font;
    paint.fontSize = fontSize;
    paint.familyId = settings.familyId;
    paint.scaleRatio = g.scaleRatio;
    paint.origin = origin;
    paint.textWidth = textWidth;
    if (effect == TextEffect::Rainbow) {
        paint.rainbow = true;
        paint.rainbowHue = rainbowHue(elapsed);
    }
    if (effect == TextEffect::Wave || effect == TextEffect::Bounce) {
        paint.look.secondOutline = false; // only the first outline pass in this mode
        placeCharacters(paint, painter, effect, elapsed, settings);
        if (paint.chars.empty())
            return;
    }
    if (displayText.isEmpty())
        return;
    m_painter.draw(painter, paint);
}

} // namespace lumaflux
