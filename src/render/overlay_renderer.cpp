#include "render/overlay_renderer.h"

#include "comments/comment_rules.h"

#include <QPainter>

namespace lumaflux {

OverlayRenderer::OverlayRenderer(CommentStore& store, PlaybackMedia& media, const MonotonicClock& clock,
    SettingsSource settings, RendererHooks hooks)
    : m_store(store), m_media(media), m_monotonic(clock), m_settings(std::move(settings)), m_hooks(std::move(hooks)),
      m_pass(m_hooks.speak)
{
    // Live frames keep their pace under a burst of new comments.
    m_pass.painter().setBuildBudgetMs(kLiveSpriteBuildBudgetMs);
}

void OverlayRenderer::renderLoop(double now)
{
    // First, so the loop goes on whatever happens in this frame.
    m_hooks.requestRefresh();
    if (m_throttle.shouldDraw(now))
        renderFrame();
}

FrameSettings OverlayRenderer::readFrameSettings()
{
    const ViewerSettings s = m_settings ? m_settings() : ViewerSettings{};
    FrameSettings f;
    static_cast<ViewerSettings&>(f) = s;
    f.familyId = m_pass.fonts().familyId(commentFontFamily(s));
    return f;
}

void OverlayRenderer::onMediaEnded()
{
    const ViewerSettings s = m_settings ? m_settings() : ViewerSettings{};
    const double maxFinish = getMaxFinishTimeMs(m_store.comments(), speedFactorFrom(s.commentSpeed))
        + s.display.offsetMs();
    if (!m_clock.enterExtensionIfDue(maxFinish, m_media.duration(), m_monotonic.nowMs())) {
        if (m_hooks.isRecording())
            m_hooks.stopRecording();
    }
}

double OverlayRenderer::frameTime(const FrameSettings& settings)
{
    const double now = m_monotonic.nowMs();
    if (!m_clock.inExtension())
        return m_clock.getSmoothVideoTimeMs(m_media, now);
    const double extended = m_clock.extensionClock(now);
    // Computed afresh: it follows changes of the speed setting and of the store.
    const double latest = getMaxFinishTimeMs(m_store.comments(), settings.speedFactor()) + settings.display.offsetMs();
    if (extended >= latest) {
        m_clock.endExtension();
        if (m_hooks.isRecording())
            m_hooks.stopRecording();
        return latest;
    }
    // The seek bar stays where it is; only the time read-out counts on.
    m_hooks.setCurrentTimeText(formatTime(extended));
    return extended;
}

void OverlayRenderer::renderFrame()
{
    QImage& image = m_surface.image();
    const QRectF vBox = m_surface.getVideoDrawBox();
    const FrameSettings settings = readFrameSettings();
    // The frame time is the media's; the comment file's own time runs the
    // viewer's offset behind it (a comment at 10 s shows at 12 s under +2 s).
    const double offsetMs = settings.display.offsetMs();
    if (m_placeOnly) {
        m_lastFrameTimeMs = frameTime(settings);
        m_pass.placeOnly(m_store.commentsForRenderer(), m_lastFrameTimeMs - offsetMs, vBox, settings);
        return;
    }
    image.fill(Qt::transparent);
    const double currentTimeMs = frameTime(settings);
    m_lastFrameTimeMs = currentTimeMs;
    const double commentTimeMs = currentTimeMs - offsetMs;

    m_hooks.updateRealtimeLog(commentTimeMs);

    if (m_media.readiness() >= MediaReadiness::CurrentData)
        m_media.drawPicture(image, vBox.toRect());

    drawComments(image, commentTimeMs, vBox, settings);
    ++m_framesDrawn;
    m_hooks.surfaceRedrawn(image);
}

// Straight onto the picture; under a lowered opacity onto a layer of their own
// first, laid over the picture at that opacity, so comments crossing each
// other fade as one picture (and each look keeps its own alpha rules).
void OverlayRenderer::drawComments(QImage& image, double commentTimeMs, const QRectF& vBox, const FrameSettings& settings)
{
    const double opacity = settings.display.opacity();
    if (opacity >= 1) {
        m_commentLayer = QImage();
        QPainter painter(&image);
        painter.setClipRect(vBox);
        m_pass.run(painter, m_store.commentsForRenderer(), commentTimeMs, vBox, settings);
        return;
    }
    if (m_commentLayer.size() != image.size())
        m_commentLayer = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    m_commentLayer.fill(Qt::transparent);
    {
        QPainter layer(&m_commentLayer);
        layer.setClipRect(vBox);
        m_pass.run(layer, m_store.commentsForRenderer(), commentTimeMs, vBox, settings);
    }
    QPainter painter(&image);
    painter.setOpacity(opacity);
    const QRect box = vBox.toAlignedRect() & image.rect();
    painter.drawImage(box.topLeft(), m_commentLayer, box);
}

} // namespace lumaflux
