#pragma once
// The stage's behaviour: play and pause with the center icon, skipping, the
// keyboard shortcuts, the seek bar and its read-outs, full screen with theater
// mode, and the auto-hiding control bar and cursor. The views bind to its
// properties and call its functions; the logic lives here.
#include "comments/hook.h"
#include "player/focus_target.h"
#include "player/stage_media.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumaflux {

// The overlay renderer's parts that the stage reaches: the extension phase
// and the lane state.
struct StageHooks {
    Hook<bool()> inExtension;
    Hook<double()> extensionClockMs; // playback ms on the extension clock
    Hook<void()> endExtension;
    Hook<void()> resetLaneState;
};

struct StageTimings {
    int uiHideMs = 2500;     // UI_HIDE_DELAY_NORMAL
    int cursorHideMs = 3000; // CURSOR_HIDE_DELAY
};

class StageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(bool placeholderVisible READ placeholderVisible NOTIFY placeholderVisibleChanged)
    Q_PROPERTY(bool showsPlayIcon READ showsPlayIcon NOTIFY showsPlayIconChanged)
    Q_PROPERTY(QString centerSymbol READ centerSymbol NOTIFY centerAnimationStarted)
    Q_PROPERTY(double seekValue READ seekValue NOTIFY seekValueChanged)
    Q_PROPERTY(double seekMaximum READ seekMaximum NOTIFY seekMaximumChanged)
    Q_PROPERTY(QString currentTimeText READ currentTimeText NOTIFY currentTimeTextChanged)
    Q_PROPERTY(QString durationTimeText READ durationTimeText NOTIFY durationTimeTextChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(bool theaterMode READ theaterMode NOTIFY fullscreenChanged)
    Q_PROPERTY(bool controlBarActive READ controlBarActive NOTIFY controlBarChanged)
    Q_PROPERTY(bool controlBarVisible READ controlBarVisible NOTIFY controlBarChanged)
    Q_PROPERTY(bool hideCursor READ hideCursor NOTIFY hideCursorChanged)

public:
    static constexpr double kSkipSeconds = 5;
    static constexpr double kSeekStep = 0.1;

    StageController(StageMedia& media, StageHooks hooks = {}, StageTimings timings = {}, QObject* parent = nullptr);

    bool placeholderVisible() const { return m_placeholderVisible; }
    bool showsPlayIcon() const { return m_showsPlayIcon; }
    QString centerSymbol() const { return m_centerSymbol; }
    double seekValue() const { return m_seekValue; }
    double seekMaximum() const { return m_seekMaximum; }
    QString currentTimeText() const { return m_currentTimeText; }
    QString durationTimeText() const { return m_durationTimeText; }
    bool fullscreen() const { return m_fullscreen; }
    bool theaterMode() const { return m_fullscreen; }
    bool controlBarActive() const { return m_active; }
    bool controlBarVisible() const;
    bool hideCursor() const { return m_hideCursor; }
    bool isSeeking() const { return m_isSeeking; }

    // Playback.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void triggerCenterAnimation(const QString& symbol);
    Q_INVOKABLE void skipBy(double seconds);
    // A click on the stage; clicks inside the control bar are ignored.
    Q_INVOKABLE void stageClicked(bool insideControlBar);
    // A click on the play button: toggles, then the button gives up focus.
    Q_INVOKABLE void playButtonClicked();

    // Keyboard. Keys are Qt::Key_Space, Qt::Key_Right, Qt::Key_Left (main
    // keyboard only). Returns whether the key's default action is cancelled.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, const FocusTarget& target);
    bool keyReleased(int key, const FocusTarget& target);

    // Seek bar.
    Q_INVOKABLE void seekPressed();
    Q_INVOKABLE void seekReleased();
    Q_INVOKABLE void seekMovedByUser(double value);
    // The value the bar takes for v: the nearest 0.1 s grid point, a tie going
    // up, never beyond the maximum.
    static double snapToSeekGrid(double value, double maximum);

    // The time read-out written by the frame loop while comments run past the end.
    void showClockTime(const QString& text);

    // Media notifications.
    void mediaSourceOpened();
    void metadataLoaded();
    void timeUpdated();
    void playStateChanged(); // play, pause and ended

    // Full screen: the button asks, the window answers with every change.
    Q_INVOKABLE void fullscreenButtonClicked(bool anyViewFullscreen);
    Q_INVOKABLE void fullscreenStateChanged(bool stageIsFullscreen);

    // Pointer over the stage.
    Q_INVOKABLE void pointerMoved(QPointF screenPosition);
    Q_INVOKABLE void pointerLeftStage();
    Q_INVOKABLE void setPointerOverStage(bool over);
    Q_INVOKABLE void setPointerOverControlBar(bool over);

signals:
    void placeholderVisibleChanged();
    void showsPlayIconChanged();
    void centerAnimationStarted(); // restart the pop-and-fade from its first frame
    void seekValueChanged();
    void seekMaximumChanged();
    void currentTimeTextChanged();
    void durationTimeTextChanged();
    void fullscreenChanged();
    void controlBarChanged();
    void hideCursorChanged();
    void fullscreenRequested(bool enter);
    void playButtonFocusReleased();

private:
    void setActive(bool active);
    void setHideCursor(bool hide);
    void setCurrentTimeText(double seconds);
    void setSeekValue(double value);
    void showCursor();
    void scheduleCursorHide();
    void updatePlayIcon();

    StageMedia& m_media;
    StageHooks m_hooks;
    QTimer m_uiTimeout;
    QTimer m_cursorTimeout;

    bool m_placeholderVisible = true;
    bool m_showsPlayIcon = true;
    QString m_centerSymbol = QStringLiteral("▶");
    double m_seekValue = 0;
    double m_seekMaximum = 100;
    QString m_currentTimeText = QStringLiteral("00:00");
    QString m_durationTimeText = QStringLiteral("00:00");
    bool m_isSeeking = false;
    bool m_fullscreen = false;
    bool m_active = false;
    bool m_hideCursor = false;
    bool m_pointerOverStage = false;
    bool m_pointerOverControlBar = false;
    std::optional<QPointF> m_lastMouseScreen;
};

} // namespace lumaflux
