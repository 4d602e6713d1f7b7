// Play, pause and seek in quick random succession while the sound server suspends and
// resumes the output device, as a viewer hammering Space and the arrow keys on a laptop
// whose card sleeps and wakes. The sound thread closes and reopens its device through
// all of this; the player must neither crash nor stop playing afterwards.
#include "media/video_player.h"
#include "media_fixtures.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <vector>

using namespace lumaflux;
using namespace lumaflux::test;

namespace {

// pactl is run without waiting for it, so the device changes state at moments the
// player does not choose; finished runs are collected as the test goes.
class SinkSuspender {
public:
    void set(bool suspended)
    {
        auto process = std::make_unique<QProcess>();
        process->start("pactl", {"suspend-sink", "@DEFAULT_SINK@", suspended ? "1" : "0"});
        m_running.push_back(std::move(process));
        std::erase_if(m_running, [](const auto& p) { return p->state() == QProcess::NotRunning; });
    }
    ~SinkSuspender()
    {
        for (auto& p : m_running)
            p->waitForFinished(3000);
        QProcess::execute("pactl", {"suspend-sink", "@DEFAULT_SINK@", "0"});
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_running;
};

} // namespace

class TestPlaybackStorm : public QObject {
    Q_OBJECT

private slots:
    void playPauseSeekWhileTheDeviceComesAndGoes()
    {
        VideoPlayer player;
        if (!player.usesAudioDevice() || QStandardPaths::findExecutable("pactl").isEmpty())
            QSKIP("needs the sound server of the test set-up");
        TestVideoOptions options;
        options.seconds = 6;
        options.beeps = false;
        const QString path = fixtureDir() + "/storm.mp4";
        QString error;
        QVERIFY2(makeTestVideo(path, options, &error), qPrintable(error));
        QSignalSpy meta(&player, &VideoPlayer::loadedMetadata);
        player.setSource(path);
        QVERIFY(meta.wait(10000));

        auto* random = QRandomGenerator::global();
        const quint32 seed = random->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        SinkSuspender sink;
        // Bursts of one to six actions within one turn of the event loop (a key held
        // down, a click on a seek bar while playing), then a short random pause.
        for (int step = 0; step < 800; ++step) {
            for (int burst = 1 + int(rng.bounded(6)); burst > 0; --burst) {
                switch (rng.bounded(8)) {
                case 0:
                case 1: player.paused() ? player.play() : player.pause(); break;
                case 2: player.play(); break;
                case 3:
                case 4: player.setCurrentTime(rng.bounded(5.5)); break;
                case 5: sink.set(true); break;
                case 6: sink.set(false); break;
                default: player.setCurrentTime(player.currentTime() + (rng.bounded(2) ? 5.0 : -5.0)); break;
                }
            }
            QTest::qWait(int(rng.bounded(20)));
        }

        // Afterwards the device is back and the player plays on from where it is.
        sink.set(false);
        player.setCurrentTime(1.0);
        player.play();
        QTest::qWait(300);
        const double from = player.currentTime();
        QTest::qWait(1000);
        const double ran = player.currentTime() - from;
        QVERIFY2(ran > 0.5 && ran < 1.5, qPrintable(QString::number(ran)));
        player.pause();
    }
};

QTEST_GUILESS_MAIN(TestPlaybackStorm)
#include "test_playback_storm.moc"
