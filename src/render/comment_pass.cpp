#include "comment_pass.h"

#include "colour_glyphs.h"
#include "comment_rules.h"
#include "text_clusters.h"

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

double CommentPass::measure(const QFont& font, const QString& text)
{
    ++m_measured;
    return measureTextWidth(font, text);
}

void CommentPass::run(
    QPainter& painter, std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings)
{
    m_geometry = computeFrameGeometry(vBox, settings.outlineWidth);
    m_painter.beginFrame();
    m_drawn = 0;
    m_measured = 0;
    const size_t windowLo = lowerBoundVpos(comments, t - MAX_COMMENT_DURATION_MS);
    const size_t windowHi = lowerBoundVpos(comments, t + 1);
    for (size_t i = windowLo; i < windowHi; ++i) {
        Comment& c = comments[i];
        const double durationMs = (getDuration(c.body) / settings.speedFactor()) * 1000;
        const double elapsed = t - c.vposMs;
        m_speech.check(c, elapsed);
        if (!(elapsed >= 0 && elapsed <= durationMs))
            continue;
        drawComment(&painter, c, elapsed, durationMs, vBox, settings);
        ++m_drawn;
    }
    m_painter.endFrame(painter);
}

void CommentPass::placeOnly(std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings)
{
    m_geometry = computeFrameGeometry(vBox, settings.outlineWidth);
    const size_t windowLo = lowerBoundVpos(comments, t - MAX_COMMENT_DURATION_MS);
    const size_t windowHi = lowerBoundVpos(comments, t + 1);
    for (size_t i = windowLo; i < windowHi; ++i) {
        Comment& c = comments[i];
        if (c.hasLane())
            continue;
        const double durationMs = (getDuration(c.body) / settings.speedFactor()) * 1000;
        const double elapsed = t - c.vposMs;
        if (elapsed >= 0 && elapsed <= durationMs)
            drawComment(nullptr, c, elapsed, durationMs, vBox, settings);
    }
}

void CommentPass::drawComment(
    QPainter* painter, Comment& c, double elapsed, double durationMs, const QRectF& vBox, const FrameSettings& settings)
{
    const FrameGeometry& g = m_geometry;
    const TextEffect effect = settings.textEffect;

    // Style.
    const CommandStyle style = parseCommands(c.commands, settings.defaultColor);
    const QColor color(settings.forceColor
            ? (settings.defaultColor.isEmpty() ? kStandardCommentColor.toString() : settings.defaultColor)
            : style.color);
    const int fontSize = commentFontSize(g.effectiveFontSize, style.big, style.small);
    QString displayText = oneLineText(c.body);
    if (effect == TextEffect::Typewriter) // never half an emoji: the cut moves to its cluster's end
        displayText.truncate(clusterEndFrom(displayText, typewriterLength(displayText.size(), elapsed, durationMs)));
    const QFont font = m_fonts.font(settings.familyId, fontSize);

    // Width, from the record's cache unless the text changes every frame.
    double textWidth;
    if (effect == TextEffect::Typewriter) {
        textWidth = measure(font, displayText);
    } else {
        const WidthCacheKey key{fontSize, settings.familyId};
        if (c._wCacheKey == key) {
            textWidth = c._wCacheVal;
        } else {
            textWidth = measure(font, displayText);
            c._wCacheKey = key;
            c._wCacheVal = textWidth;
        }
    }

    // Lane, once for life, then the base position.
    if (!c.hasLane()) {
        switch (style.position) {
        case CommentPosition::Naka:
            c.assignedLane = m_lanes.allocateNaka(c.vposMs, durationMs, textWidth, vBox, g);
            break;
        case CommentPosition::Ue: c.assignedLane = m_lanes.allocateUe(c.vposMs, durationMs); break;
        case CommentPosition::Shita: c.assignedLane = m_lanes.allocateShita(c.vposMs, durationMs); break;
        }
    }
    if (!painter)
        return;
    const double fixedStep = fontSize + g.fixedRowGap;
    double x, y;
    switch (style.position) {
    case CommentPosition::Naka:
        x = (vBox.x() + vBox.width()) - (vBox.width() + textWidth) * (elapsed / durationMs);
        y = vBox.y() + g.topPadding + double(c.assignedLane) * g.laneHeight;
        break;
    case CommentPosition::Ue:
        x = vBox.x() + (vBox.width() - textWidth) / 2;
        y = vBox.y() + g.topPadding + c.assignedLane * fixedStep;
        break;
    case CommentPosition::Shita:
    default:
        x = vBox.x() + (vBox.width() - textWidth) / 2;
        y = vBox.y() + vBox.height() - g.bottomPadding - c.assignedLane * fixedStep;
        break;
    }

    // Effects that move, turn, scale or fade the comment.
    CommentPaint paint;
    const bool hashed = effect == TextEffect::AllAround || effect == TextEffect::AllAround360
        || effect == TextEffect::Shake || effect == TextEffect::Glitch;
    const QString idStr = hashed ? idText(c.id) : QString();
    const FlyInTarget target{vBox, textWidth, g.topPadding, c.assignedLane, g.laneHeight};
    switch (effect) {
    case TextEffect::AllAround: {
        const QPointF p = allAroundPosition(target, hashString(idStr), elapsed, durationMs);
        x = p.x();
        y = p.y();
        break;
    }
    case TextEffect::AllAround360: {
        const QPointF p = allAround360Position(target, hashString(idStr), elapsed, durationMs);
        x = p.x();
        y = p.y();
        break;
    }
    case TextEffect::Rotate: {
        const double centerOffsetY = fontSize * 0.35;
        paint.transform.translate(x + textWidth / 2, y - centerOffsetY);
        paint.transform.rotateRadians(rotateAngle(elapsed));
        x = -textWidth / 2;
        y = centerOffsetY;
        break;
    }
    case TextEffect::Shake: {
        const QPointF d = shakeOffset(hashString(idStr), elapsed, g.scaleRatio);
        x += d.x();
        y += d.y();
        break;
    }
    case TextEffect::Pulse:
    case TextEffect::ZoomIn: {
        const double s = effect == TextEffect::Pulse ? pulseScale(elapsed) : zoomInScale(elapsed);
        paint.transform.translate(x + textWidth / 2, y);
        paint.transform.scale(s, s);
        x = -textWidth / 2;
        y = 0;
        break;
    }
    case TextEffect::Glitch: {
        const QPointF d = glitchOffset(idStr, elapsed, g.scaleRatio);
        x += d.x();
        y += d.y();
        break;
    }
    case TextEffect::Blink: paint.opacity = blinkAlpha(elapsed); break;
    case TextEffect::FadeIn: paint.opacity = fadeInAlpha(elapsed); break;
    default: break;
    }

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
    paint.origin = QPointF(x, y);
    paint.textWidth = textWidth;
    if (effect == TextEffect::Rainbow) {
        paint.rainbow = true;
        paint.rainbowHue = rainbowHue(elapsed);
    }
    if (effect == TextEffect::Wave || effect == TextEffect::Bounce) {
        // Character by character, each advancing by its own width; only the
        // first outline pass is drawn in this mode. A character of several
        // code units (an emoji sequence, a flag, a letter with its marks) moves
        // whole, as the code unit it starts at; the next goes on from its own
        // first unit.
        paint.look.secondOutline = false;
        // Only the characters that can reach the surface: a long comment
        // shows a few dozen of its characters at a time.
        const QRectF area = paintableArea(*painter);
        const double reach = widestPen(paint.look) * 10 + shadowReach(paint.look.shadow) + 2 * fontSize;
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, displayText);
        double cx = x;
        for (qsizetype i = 0; i < displayText.size() && cx <= area.right() + reach;) {
            const qsizetype end = std::max(clusters.toNextBoundary(), i + 1);
            const QStringView character = QStringView(displayText).sliced(i, end - i);
            const double advance = m_fonts.textAdvance(settings.familyId, fontSize, character);
            if (cx + advance >= area.left() - reach) {
                const double wy = effect == TextEffect::Wave ? y + waveOffsetY(elapsed, i, g.scaleRatio)
                                                             : y + bounceOffsetY(elapsed, i, g.scaleRatio);
                paint.chars.push_back(PlacedChar{character.toString(), QPointF(cx, wy)});
            }
            cx += advance;
            i = end;
        }
        if (paint.chars.empty())
            return;
    }
    if (displayText.isEmpty())
        return;
    m_painter.draw(*painter, paint);
}

} // namespace lumaflux
