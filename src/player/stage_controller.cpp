/*
 * Turns clicks, keys, pointer moves and media notifications into calls on the media and into the
 * state the views bind to. Playback actions go out through m_media and m_hooks; the media's
 * answers come back through timeUpdated, metadataLoaded and playStateChanged, which refresh the
 * seek bar, the read-outs and the icon. State changes are compared with the old value first, so
 * that bindings are not woken for nothing. Two single-shot timers, restarted by pointer moves,
 * take the control bar and the cursor away again.
 */
#include "player/stage_controller.h"

#include "comments/comment_rules.h"

#include <algorithm>
#include <cmath>

namespace lumaflux {

StageController::StageController(StageMedia& media, StageHooks hooks, StageTimings timings, QObject* parent)
    : QObject(parent), m_media(media), m_hooks(std::move(hooks))
{
    m_uiTimeout.setSingleShot(true);
    m_uiTimeout.setInterval(timings.uiHideMs);
    connect(&m_uiTimeout, &QTimer::timeout, this, [this] {
        // A paused video keeps its controls.
        if (!m_media.paused())
            setActive(false);
    });
    m_cursorTimeout.setSingleShot(true);
    m_cursorTimeout.setInterval(timings.cursorHideMs);
    // The test is made when the timer fires, not when it starts: a pointer that has come to rest
    // on the control bar by then keeps its cursor.
    connect(&m_cursorTimeout, &QTimer::timeout, this, [this] {
        if (!m_pointerOverControlBar)
            setHideCursor(true);
    });
    // The icon starts as "play"; a media that is already running is picked up here.
    updatePlayIcon();
}

bool StageController::controlBarVisible() const
{
    // Hovering over the stage counts only outside full screen, where the pointer can leave it. In
    // full screen m_active stays false, so the bar shows only while the pointer is on it.
    return (!m_fullscreen && m_pointerOverStage) || m_active || m_pointerOverControlBar;
}

void StageController::togglePlay()
{
    if (!m_media.hasSource())
        return;
    // The icon is not touched here; it follows when the media reports the change through
    // playStateChanged.
    if (m_media.paused()) {
        m_media.play();
        triggerCenterAnimation(QStringLiteral("▶"));
    } else {
        m_media.pause();
        triggerCenterAnimation(QStringLiteral("❚❚"));
    }
}

void StageController::triggerCenterAnimation(const QString& symbol)
{
    m_centerSymbol = symbol;
    emit centerAnimationStarted();
}

void StageController::skipBy(double seconds)
{
    const double duration = m_media.duration();
    // The duration is NaN before metadata and may be infinite: either way there is no end to clamp
    // to, so the skip is dropped.
    if (!std::isfinite(duration))
        return;
    double current = m_media.currentTime();
    // During an extension the position comes from its clock, which must be read before the
    // extension is ended. With the clock at 63000 ms and a duration of 60 s, skipping by -5 lands
    // on 58 s, while +5 gives 68 and is clamped to 60.
    if (m_hooks.inExtension()) {
        current = m_hooks.extensionClockMs() / 1000;
        m_hooks.endExtension();
    }
    m_media.setCurrentTime(std::clamp(current + seconds, 0.0, duration));
    m_hooks.resetLaneState();
    triggerCenterAnimation(seconds > 0 ? QStringLiteral("▶▶") : QStringLiteral("◀◀"));
}

void StageController::stageClicked(bool insideControlBar)
{
    if (!insideControlBar)
        togglePlay();
}

void StageController::playButtonClicked()
{
    togglePlay();
    emit playButtonFocusReleased();
}

bool StageController::keyPressed(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const FocusTarget& target)
{
    // Shift is not in this list, so Shift with an arrow still skips.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    if (isTextEntryTarget(target))
        return false;
    // Space belongs to a focused checkbox; the arrows still skip from there.
    if (target.isCheckbox() && key == Qt::Key_Space)
        return false;
    switch (key) {
    case Qt::Key_Space:
        // A held space bar toggles once, but its repeats are still consumed. Held arrows skip
        // again with each repeat.
        if (!autoRepeat)
            togglePlay();
        return true;
    case Qt::Key_Right: skipBy(kSkipSeconds); return true;
    case Qt::Key_Left: skipBy(-kSkipSeconds); return true;
    default: return false;
    }
}

bool StageController::keyReleased(int key, const FocusTarget& target)
{
    // The space bar only toggles playback: a focused button is never pressed by it.
    return key == Qt::Key_Space && !isTextEntryTarget(target) && !target.isCheckbox();
}

// Counts in whole tenths and divides once at the end, so equal grid points are equal doubles. For
// 12.37 with a maximum of 12.37, rounding gives step 124, the last step is 123, and the result is
// 12.3.
double StageController::snapToSeekGrid(double value, double maximum)
{
    if (!std::isfinite(value))
        return 0;
    // The small addend rescues a maximum whose product falls just under a whole number through
    // rounding. The max with 0 below keeps the clamp's bounds in order.
    const double lastStep = std::floor(maximum * 10 + 1e-9);
    const double step = std::clamp(std::floor(value * 10 + 0.5), 0.0, std::max(0.0, lastStep));
    return step / 10;
}

void StageController::setSeekValue(double value)
{
    const double snapped = snapToSeekGrid(value, m_seekMaximum);
    // Exact comparison works because both values come off the same grid.
    if (snapped == m_seekValue)
        return;
    m_seekValue = snapped;
    emit seekValueChanged();
}

void StageController::setCurrentTimeText(double seconds)
{
    const QString text = formatTime(seconds * 1000);
    if (text == m_currentTimeText)
        return;
    m_currentTimeText = text;
    emit currentTimeTextChanged();
}

// Shares its text with setCurrentTimeText: whichever wrote last is shown.
void StageController::showClockTime(const QString& text)
{
    if (text == m_currentTimeText)
        return;
    m_currentTimeText = text;
    emit currentTimeTextChanged();
}

void StageController::seekPressed()
{
    // While this is set, timeUpdated leaves the bar and the read-out alone, so playback does not
    // pull the handle away from the user.
    m_isSeeking = true;
}

void StageController::seekReleased()
{
    m_isSeeking = false;
}

void StageController::seekMovedByUser(double value)
{
    // Snapping comes first, so the media is sent to the grid point the bar shows: with room below
    // the maximum, 12.34 seeks to 12.3. The read-out then takes the time from the media itself.
    setSeekValue(value);
    m_media.setCurrentTime(m_seekValue);
    setCurrentTimeText(m_media.currentTime());
}

void StageController::mediaSourceOpened()
{
    // The new media starts at 0; an extension phase's read-out goes.
    setSeekValue(0);
    setCurrentTimeText(0);
    if (m_placeholderVisible) {
        m_placeholderVisible = false;
        emit placeholderVisibleChanged();
    }
}

void StageController::metadataLoaded()
{
    const double duration = m_media.duration();
    // A media without a known end keeps the bar's range; its read-out says so.
    const double maximum = std::isfinite(duration) ? duration : 100;
    if (maximum != m_seekMaximum) {
        m_seekMaximum = maximum;
        emit seekMaximumChanged();
    }
    // Formats the real duration, not the 100 that stands in for the bar's range.
    const QString text = formatTime(duration * 1000);
    if (text != m_durationTimeText) {
        m_durationTimeText = text;
        emit durationTimeTextChanged();
    }
}

void StageController::timeUpdated()
{
    if (m_isSeeking)
        return;
    setSeekValue(m_media.currentTime());
    setCurrentTimeText(m_media.currentTime());
}

void StageController::updatePlayIcon()
{
    const bool paused = m_media.paused();
    if (paused != m_showsPlayIcon) {
        m_showsPlayIcon = paused;
        emit showsPlayIconChanged();
    }
}

void StageController::playStateChanged()
{
    updatePlayIcon();
}

void StageController::fullscreenButtonClicked(bool anyViewFullscreen)
{
    emit fullscreenRequested(!anyViewFullscreen);
}

void StageController::fullscreenStateChanged(bool stageIsFullscreen)
{
    // Maximising, minimising and restoring report the window's state too;
    // only entering or leaving full screen resets the stage.
    if (stageIsFullscreen == m_fullscreen)
        return;
    // m_active is written directly instead of through setActive, so that controlBarChanged goes
    // out once, after all the state is in place. It is needed even if m_active was false already,
    // because controlBarVisible also depends on m_fullscreen.
    m_fullscreen = stageIsFullscreen;
    m_uiTimeout.stop();
    m_cursorTimeout.stop();
    m_active = false;
    showCursor();
    // Forgetting the position makes the next pointer event count as a move, even at the same spot.
    m_lastMouseScreen.reset();
    emit fullscreenChanged();
    emit controlBarChanged();
}

void StageController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit controlBarChanged();
}

void StageController::setHideCursor(bool hide)
{
    if (hide == m_hideCursor)
        return;
    m_hideCursor = hide;
    emit hideCursorChanged();
}

void StageController::showCursor()
{
    setHideCursor(false);
}

void StageController::scheduleCursorHide()
{
    m_cursorTimeout.start(); // restarting cancels the pending run
}

void StageController::pointerMoved(QPointF screenPosition)
{
    if (m_lastMouseScreen && *m_lastMouseScreen == screenPosition)
        return; // the pointer at rest: not a move
    m_lastMouseScreen = screenPosition;
    showCursor();
    scheduleCursorHide();
    if (m_fullscreen)
        return;
    setActive(true);
    m_uiTimeout.start();
}

void StageController::pointerLeftStage()
{
    // A pending run would otherwise hide the cursor after the pointer has left. A paused video
    // outside full screen keeps its active controls.
    m_cursorTimeout.stop();
    showCursor();
    if (m_fullscreen || !m_media.paused())
        setActive(false);
}

void StageController::setPointerOverStage(bool over)
{
    if (over == m_pointerOverStage)
        return;
    m_pointerOverStage = over;
    emit controlBarChanged();
}

void StageController::setPointerOverControlBar(bool over)
{
    if (over == m_pointerOverControlBar)
        return;
    m_pointerOverControlBar = over;
    emit controlBarChanged();
}

} // namespace lumaflux
