// The stage's rules: keys, play toggling, skipping, the seek bar, full screen
// and the auto-hiding control bar and cursor.
#include "player/stage_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumaflux;

namespace {

// Stands in for the player behind the controller. Tests set its public fields directly, and it
// announces nothing, so a test has to call playStateChanged(), timeUpdated() or metadataLoaded()
// itself where the controller should hear of a change. The controller is handed the object by
// reference, so the fake is declared first and outlives it.
class FakeMedia : public StageMedia {
public:
    bool source = true;
    bool isPaused = true;
    double time = 0;
    double length = 60;
    // Counts calls, so a test can tell a play() that was never made from one that was undone
    // again.
    int plays = 0;
    int pauses = 0;
    bool hasSource() const override { return source; }
    bool paused() const override { return isPaused; }
    void play() override
    {
        ++plays;
        isPaused = false;
    }
    void pause() override
    {
        ++pauses;
        isPaused = true;
    }
    double currentTime() const override { return time; }
    // Stores the value unchecked. Any clamping or snapping a test sees in `time` is therefore the
    // controller's work.
    void setCurrentTime(double seconds) override { time = seconds; }
    double duration() const override { return length; }
};

// A focused input element of the given kind, with the editable and drop-down flags left at their
// defaults.
FocusTarget input(const char* kind)
{
    FocusTarget t;
    t.exists = true;
    t.input = true;
    t.inputKind = QString::fromLatin1(kind);
    return t;
}

// No element has the focus: `exists` keeps its default, and the stage may take its keys.
FocusTarget nothing()
{
    return FocusTarget{};
}

} // namespace

// Every test builds its own fake and controller, so no timer or flag carries over. Tests that
// depend on the hide delays pass short ones as the third argument, in milliseconds, and those that
// need the lanes or the extension phase pass hooks as the second.
class TestStageController : public QObject {
    Q_OBJECT
private slots:
    void textEntryTargets_data();
    void textEntryTargets();
    void keyRules_data();
    void keyRules();
    void spaceKeyUpNeverPressesAButton();
    void togglingFlashesAndTheIconFollows();
    void nothingHappensWithoutASource();
    void skipClampsAndFlashes();
    void skipDuringTheExtensionPhaseStartsFromItsClock();
    void seekGrid_data();
    void seekGrid();
    void seekBarFollowsTheMediaUnlessHeld();
    void fullscreenChangesResetFlagsAndTimers();
    void controlBarAndCursorHideAfterTheirDelays();
    void repeatedPointerPositionIsIgnored();
    void leavingTheStage();
};

void TestStageController::textEntryTargets_data()
{
    QTest::addColumn<FocusTarget>("target");
    QTest::addColumn<bool>("entry");
    FocusTarget editable;
    editable.exists = true;
    editable.editable = true;
    FocusTarget dropDown;
    dropDown.exists = true;
    dropDown.dropDown = true;
    FocusTarget button;
    button.exists = true;
    QTest::newRow("nothing") << nothing() << false;
    QTest::newRow("editable") << editable << true;
    QTest::newRow("drop-down") << dropDown << true;
    QTest::newRow("text") << input("text") << true;
    // An input without a kind counts as a text field, as in HTML, where text is the default type.
    QTest::newRow("no kind") << input("") << true;
    // File and colour inputs count as text entry as well, although nobody types into them; only
    // the kinds listed below as false leave the keys to the stage.
    QTest::newRow("file") << input("file") << true;
    QTest::newRow("color") << input("color") << true;
    // Upper case on purpose: the kind is compared without regard to case.
    QTest::newRow("range") << input("RANGE") << false;
    QTest::newRow("checkbox") << input("checkbox") << false;
    QTest::newRow("radio") << input("radio") << false;
    QTest::newRow("input button") << input("button") << false;
    QTest::newRow("plain button") << button << false;
}

void TestStageController::textEntryTargets()
{
    QFETCH(FocusTarget, target);
    QTEST(isTextEntryTarget(target), "entry");
}

void TestStageController::keyRules_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<FocusTarget>("target");
    QTest::addColumn<bool>("cancelled");
    // How often play() was called. The media starts paused at 30 s of 60, so one toggle gives 1,
    // and a skip moves the time to 25 or 35.
    QTest::addColumn<int>("plays");
    QTest::addColumn<double>("time");
    const int none = Qt::NoModifier;
    QTest::newRow("space") << int(Qt::Key_Space) << none << false << nothing() << true << 1 << 30.0;
    // Shift does not stop the shortcut, while Ctrl, Alt and Meta in the next rows leave the key to
    // whoever else uses it.
    QTest::newRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << nothing() << true << 1
                                 << 30.0;
    QTest::newRow("ctrl space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false << nothing() << false << 0
                                << 30.0;
    QTest::newRow("alt left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false << nothing() << false << 0 << 30.0;
    QTest::newRow("meta right") << int(Qt::Key_Right) << int(Qt::MetaModifier) << false << nothing() << false << 0
                                << 30.0;
    // Auto-repeat is swallowed but does not toggle, or holding the key would flicker between play
    // and pause. Held arrows, two rows down, do go on skipping.
    QTest::newRow("space held") << int(Qt::Key_Space) << none << true << nothing() << true << 0 << 30.0;
    QTest::newRow("right") << int(Qt::Key_Right) << none << false << nothing() << true << 0 << 35.0;
    QTest::newRow("right repeated") << int(Qt::Key_Right) << none << true << nothing() << true << 0 << 35.0;
    QTest::newRow("left") << int(Qt::Key_Left) << none << false << nothing() << true << 0 << 25.0;
    QTest::newRow("space in text field") << int(Qt::Key_Space) << none << false << input("text") << false << 0 << 30.0;
    QTest::newRow("arrow in text field") << int(Qt::Key_Left) << none << false << input("text") << false << 0 << 30.0;
    // Space must reach the checkbox to tick it, but an arrow key means nothing to it and still
    // skips.
    QTest::newRow("space on checkbox") << int(Qt::Key_Space) << none << false << input("checkbox") << false << 0 << 30.0;
    QTest::newRow("arrow on checkbox") << int(Qt::Key_Right) << none << false << input("checkbox") << true << 0 << 35.0;
    // A focused slider would move by itself on an arrow key. Cancelling the event keeps that from
    // adding to the 5 s skip.
    QTest::newRow("arrow on slider") << int(Qt::Key_Right) << none << false << input("range") << true << 0 << 35.0;
    QTest::newRow("space on slider") << int(Qt::Key_Space) << none << false << input("range") << true << 1 << 30.0;
    QTest::newRow("other key") << int(Qt::Key_A) << none << false << nothing() << false << 0 << 30.0;
}

void TestStageController::keyRules()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(FocusTarget, target);
    FakeMedia media;
    // Far enough from both ends that a 5 s skip is not clamped.
    media.time = 30;
    StageController stage(media);
    QTEST(stage.keyPressed(key, Qt::KeyboardModifiers(modifiers), autoRepeat, target), "cancelled");
    QTEST(media.plays, "plays");
    QTEST(media.time, "time");
}

void TestStageController::spaceKeyUpNeverPressesAButton()
{
    FakeMedia media;
    StageController stage(media);
    FocusTarget button;
    button.exists = true;
    // A focused button fires when space is released, so swallowing the press alone would toggle
    // playback and press the button too. True means the release is swallowed.
    QVERIFY(stage.keyReleased(Qt::Key_Space, button));
    // Text fields and checkboxes keep the release, just as they keep the press.
    QVERIFY(!stage.keyReleased(Qt::Key_Space, input("text")));
    QVERIFY(!stage.keyReleased(Qt::Key_Space, input("checkbox")));
    QVERIFY(!stage.keyReleased(Qt::Key_Right, button));
}

void TestStageController::togglingFlashesAndTheIconFollows()
{
    FakeMedia media;
    StageController stage(media);
    QSignalSpy flashes(&stage, &StageController::centerAnimationStarted);
    QSignalSpy focusReleased(&stage, &StageController::playButtonFocusReleased);
    QVERIFY(stage.showsPlayIcon());
    stage.stageClicked(false);
    // The flash shows what was just done, here starting to play, while the button's icon shows
    // what a click would do next.
    QCOMPARE(stage.centerSymbol(), QStringLiteral("▶"));
    // The icon is updated on this report from the media, which the fake does not send by itself.
    stage.playStateChanged();
    QVERIFY(!stage.showsPlayIcon());
    stage.stageClicked(true); // inside the control bar: ignored
    QCOMPARE(media.pauses, 0);
    stage.playButtonClicked();
    QCOMPARE(media.pauses, 1);
    QCOMPARE(stage.centerSymbol(), QStringLiteral("❚❚"));
    // Only the click on the button gives up the focus; the click on the stage before it had none
    // to release.
    QCOMPARE(focusReleased.count(), 1);
    stage.playStateChanged();
    QVERIFY(stage.showsPlayIcon());
    // One flash for each of the two toggles, none for the ignored click in the control bar.
    QCOMPARE(flashes.count(), 2);
    // A run that is still going restarts from its first frame.
    stage.triggerCenterAnimation(QStringLiteral("▶"));
    // The symbol is the same as before, yet the signal has to be sent again, since it is what
    // restarts the run.
    stage.triggerCenterAnimation(QStringLiteral("▶"));
    QCOMPARE(flashes.count(), 4);
}

void TestStageController::nothingHappensWithoutASource()
{
    FakeMedia media;
    media.source = false;
    // What a media element reports as its duration while nothing is loaded. A skip that calculated
    // with it would pass NaN on as the new time.
    media.length = std::numeric_limits<double>::quiet_NaN();
    StageController stage(media);
    QSignalSpy flashes(&stage, &StageController::centerAnimationStarted);
    stage.togglePlay();
    stage.stageClicked(false);
    stage.keyPressed(Qt::Key_Right, Qt::NoModifier, false, nothing());
    QCOMPARE(flashes.count(), 0);
    QCOMPARE(media.plays, 0);
    QCOMPARE(media.time, 0.0);
}

void TestStageController::skipClampsAndFlashes()
{
    FakeMedia media;
    int laneResets = 0;
    StageHooks hooks;
    // Counts how often the comment lanes are told to start over, which each skip must do because
    // the clock jumps.
    hooks.resetLaneState = [&] { ++laneResets; };
    StageController stage(media, hooks);
    QSignalSpy flashes(&stage, &StageController::centerAnimationStarted);

    media.time = 57;
    // 57 + 5 = 62 lies past the end and is held at 60; below, 2 - 5 = -3 is held at 0.
    stage.skipBy(5);
    QCOMPARE(media.time, 60.0);
    QCOMPARE(stage.centerSymbol(), QStringLiteral("▶▶"));
    media.time = 2;
    stage.skipBy(-5);
    QCOMPARE(media.time, 0.0);
    QCOMPARE(stage.centerSymbol(), QStringLiteral("◀◀"));
    stage.skipBy(-5); // at 0 the icon still flashes
    QCOMPARE(flashes.count(), 3);
    // The third skip did not move the time but still counts, for the lanes as for the flash.
    QCOMPARE(laneResets, 3);
    QVERIFY(media.isPaused); // the play state stays

    // Without a finite length there is no end to clamp to, so the skip is dropped entirely and the
    // flash count stays at 3.
    media.length = std::numeric_limits<double>::infinity();
    stage.skipBy(5);
    QCOMPARE(flashes.count(), 3);
}

void TestStageController::skipDuringTheExtensionPhaseStartsFromItsClock()
{
    FakeMedia media;
    media.time = 60; // the media rests at its end
    bool inExtension = true;
    StageHooks hooks;
    // Captured by reference: endExtension clears the same flag that this hook reports, as a real
    // phase would end.
    hooks.inExtension = [&] { return inExtension; };
    hooks.extensionClockMs = [] { return 63000.0; }; // 3 s past the end
    hooks.endExtension = [&] { inExtension = false; };
    StageController stage(media, hooks);
    stage.skipBy(-5);
    QVERIFY(!inExtension);
    // 63 - 5 = 58, counted from the extension clock. Counting from the resting media would give
    // 55.
    QCOMPARE(media.time, 58.0);
    inExtension = true;
    stage.skipBy(5);
    // 63 + 5 = 68 is past the end of the media and held at 60.
    QCOMPARE(media.time, 60.0);
}

void TestStageController::seekGrid_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("snapped");
    QTest::newRow("on grid") << 1.2 << 10.0 << 1.2;
    QTest::newRow("between") << 1.234 << 10.0 << 1.2;
    // 0.15 is midway between two steps of 0.1 and goes to the upper one.
    QTest::newRow("tie goes up") << 0.15 << 10.0 << 0.2;
    QTest::newRow("beyond maximum") << 12.0 << 10.0 << 10.0;
    // Rounding 10.05 up would give 10.1, beyond the maximum, so the last step that still fits is
    // used.
    QTest::newRow("maximum off grid") << 10.05 << 10.05 << 10.0;
    QTest::newRow("negative") << -1.0 << 10.0 << 0.0;
}

void TestStageController::seekGrid()
{
    QFETCH(double, value);
    QFETCH(double, maximum);
    QFETCH(double, snapped);
    // Tenths have no exact binary form, so the result is compared with a small tolerance.
    QVERIFY(std::abs(StageController::snapToSeekGrid(value, maximum) - snapped) < 1e-9);
}

void TestStageController::seekBarFollowsTheMediaUnlessHeld()
{
    FakeMedia media;
    StageController stage(media);
    // The bar's range until metadata arrives; the 60 s of the fake are not picked up before
    // metadataLoaded().
    QCOMPARE(stage.seekMaximum(), 100.0);
    stage.metadataLoaded();
    QCOMPARE(stage.seekMaximum(), 60.0);
    QCOMPARE(stage.durationTimeText(), QStringLiteral("01:00"));

    media.time = 12.34;
    stage.timeUpdated();
    // The thumb sits on the 0.1 s grid, so 12.34 shows as 12.3, and the text below drops the
    // fraction.
    QVERIFY(std::abs(stage.seekValue() - 12.3) < 1e-9);
    QCOMPARE(stage.currentTimeText(), QStringLiteral("00:12"));

    // While the pointer holds the bar the thumb follows the pointer.
    stage.seekPressed();
    // A drag seeks at once, and the media gets the snapped value: 42.07 becomes 42.1.
    stage.seekMovedByUser(42.07);
    QVERIFY(std::abs(media.time - 42.1) < 1e-9);
    QCOMPARE(stage.currentTimeText(), QStringLiteral("00:42"));
    media.time = 43;
    stage.timeUpdated();
    // The media has gone on to 43, but the thumb must not be pulled away from under the pointer.
    QVERIFY(std::abs(stage.seekValue() - 42.1) < 1e-9);
    stage.seekReleased();
    // After the release the next time update is followed again.
    stage.timeUpdated();
    QCOMPARE(stage.seekValue(), 43.0);

    media.length = std::numeric_limits<double>::infinity();
    stage.metadataLoaded();
    QCOMPARE(stage.durationTimeText(), QStringLiteral("--:--"));
}

void TestStageController::fullscreenChangesResetFlagsAndTimers()
{
    FakeMedia media;
    StageController stage(media, {}, {40, 40});
    QSignalSpy requests(&stage, &StageController::fullscreenRequested);
    // The argument is the present state, and the request asks for its opposite. The window's
    // answer arrives separately, through fullscreenStateChanged().
    stage.fullscreenButtonClicked(false);
    // takeFirst() also empties the spy, so the later check reads the second request and not this
    // one again.
    QCOMPARE(requests.takeFirst().first().toBool(), true);

    // Starts both hide timers, so that there is something for the change to full screen to cancel.
    stage.pointerMoved({10, 10});
    QVERIFY(stage.controlBarActive());
    stage.fullscreenStateChanged(false); // maximised, minimised or restored: no full-screen change
    QVERIFY(stage.controlBarActive());
    stage.fullscreenStateChanged(true);
    QVERIFY(stage.fullscreen() && stage.theaterMode());
    QVERIFY(!stage.controlBarActive());
    QVERIFY(!stage.hideCursor());
    QVERIFY(!stage.controlBarVisible());
    // Twice the 40 ms delay: a timer that had survived the change would have hidden the cursor by
    // now.
    QTest::qWait(80); // both timers were cancelled
    QVERIFY(!stage.hideCursor());

    // In full screen, movement never brings the bar up; resting on it does.
    stage.setPointerOverStage(true);
    stage.pointerMoved({20, 20});
    QVERIFY(!stage.controlBarVisible());
    stage.setPointerOverControlBar(true);
    QVERIFY(stage.controlBarVisible());

    stage.fullscreenButtonClicked(true);
    QCOMPARE(requests.takeFirst().first().toBool(), false);
    stage.fullscreenStateChanged(false); // also when the platform's exit key left it
    QVERIFY(!stage.fullscreen());
}

void TestStageController::controlBarAndCursorHideAfterTheirDelays()
{
    FakeMedia media;
    // Must be playing, because the bar does not go inactive while paused, as the second part
    // shows.
    media.isPaused = false;
    StageController stage(media, {}, {50, 80});
    stage.setPointerOverStage(true);
    stage.pointerMoved({1, 1});
    QVERIFY(stage.controlBarActive());
    // Polls until the state is reached instead of sleeping for a fixed time, so a slow machine
    // does not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!stage.controlBarActive(), 2000);
    // Active and visible are two things: the timeout ends the first, but outside full screen a
    // pointer over the stage keeps the bar in sight.
    QVERIFY(stage.controlBarVisible()); // the pointer is still over the stage
    QTRY_VERIFY_WITH_TIMEOUT(stage.hideCursor(), 2000);

    // Paused at the moment of the UI timeout: the bar stays active.
    media.isPaused = true;
    // A new position is needed, since a repeated one is ignored and would not start the timers
    // again.
    stage.pointerMoved({2, 2});
    QVERIFY(!stage.hideCursor());
    // Well past the 50 ms delay, so the bar has had its chance to go inactive.
    QTest::qWait(120);
    QVERIFY(stage.controlBarActive());

    // The cursor stays while it is over the control bar.
    stage.setPointerOverControlBar(true);
    stage.pointerMoved({3, 3});
    // Longer than both delays together, so the cursor stays because of where the pointer is and
    // not because the timer is still running.
    QTest::qWait(150);
    QVERIFY(!stage.hideCursor());
}

void TestStageController::repeatedPointerPositionIsIgnored()
{
    FakeMedia media;
    media.isPaused = false;
    StageController stage(media, {}, {30, 30});
    stage.pointerMoved({5, 5});
    // Both have to be gone before the same position is sent again, or the checks after it would
    // prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(stage.hideCursor(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!stage.controlBarActive(), 2000);
    stage.pointerMoved({5, 5}); // at rest: neither bar nor cursor come back
    QVERIFY(stage.hideCursor());
    QVERIFY(!stage.controlBarActive());
    // A single pixel counts as movement and brings both back at once.
    stage.pointerMoved({6, 5});
    QVERIFY(!stage.hideCursor());
    QVERIFY(stage.controlBarActive());
}

void TestStageController::leavingTheStage()
{
    FakeMedia media;
    // Delays of a second, far longer than the test runs, so that a bar that disappears here does
    // so because of the leaving and not a timer.
    StageController stage(media, {}, {1000, 1000});
    stage.setPointerOverStage(true);
    stage.pointerMoved({1, 1});
    stage.setPointerOverStage(false);
    stage.pointerLeftStage();
    QVERIFY(stage.controlBarVisible()); // paused: the bar stays
    media.isPaused = false;
    // Makes the bar active again, so the leave that follows has something to end.
    stage.pointerMoved({2, 2});
    stage.pointerLeftStage();
    QVERIFY(!stage.controlBarVisible()); // playing: it goes at once
}

// Starts a core application without a GUI: the timers need its event loop, but no window is ever
// opened.
QTEST_GUILESS_MAIN(TestStageController)
#include "test_stage_controller.moc"
