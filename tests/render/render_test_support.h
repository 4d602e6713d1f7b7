/*
 * Holds still what a render takes from outside, so that tests can compare frames pixel by pixel. A
 * test writes the public fields of the clock and the media between frames, and the renderer reads
 * them through the two interfaces. fillStore turns specs into one batch with its own text pool and
 * hands it to the store; passFrame then runs a pass over that store's comments on a flat
 * background. The two difference functions reduce a pair of equally large frames to one number.
 */
#pragma once
// Fakes for driving the renderer with exact times: a media player whose
// picture is a flat colour, a settable monotonic clock, and comment stores
// built from short descriptions.
#include "comments/comment_store.h"
#include "render/comment_pass.h"
#include "render/monotonic_clock.h"
#include "render/playback_media.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace lumaflux::test {

// Time moves only when a test writes now, so several frames can share one instant and a test can
// also go back.
class FakeClock final : public MonotonicClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

// Playing changes nothing by itself: with isPaused false the position still stays where it is
// until the test moves it.
class FakeMedia final : public PlaybackMedia {
public:
    double currentTime() const override { return position; }
    bool paused() const override { return isPaused; }
    bool seeking() const override { return isSeeking; }
    bool ended() const override { return isEnded; }
    MediaReadiness readiness() const override { return ready; }
    double playbackRate() const override { return rate; }
    double duration() const override { return length; }
    QSize naturalSize() const override { return size; }
    void drawPicture(QImage& target, const QRect& rect) override
    {
        ++pictureDraws;
        QPainter p(&target);
        p.fillRect(rect, picture);
    }

    double position = 0;
    bool isPaused = true;
    bool isSeeking = false;
    bool isEnded = false;
    MediaReadiness ready = MediaReadiness::EnoughData;
    double rate = 1;
    // NaN until a test sets a length; each ordered comparison with it is false.
    double length = std::numeric_limits<double>::quiet_NaN();
    QSize size;
    QColor picture = QColor(40, 80, 120);
    int pictureDraws = 0;
};

// Tests fill this by position, as in {1000, "five", {}, "5", true}, so the order of the fields
// matters.
struct CommentSpec {
    double vposMs = 0;
    QString body;
    QStringList commands = {};
    QString id = {};        // empty: "c<index>"
    bool numericId = false; // the id as a JSON number (id must be digits)
};

inline void fillStore(CommentStore& store, const std::vector<CommentSpec>& specs)
{
    CommentBatch batch;
    int index = 0;
    for (const CommentSpec& item : specs) {
        Comment c;
        // The index counts each spec, also those with an id of their own: a third spec without one
        // becomes c2.
        const QString id = item.id.isEmpty() ? QStringLiteral("c%1").arg(index) : item.id;
        c.id = item.numericId ? CommentValue::number(id.toDouble()) : CommentValue::text(batch.pool->addText(id));
        c.vposMs = item.vposMs;
        c.body = batch.pool->addText(item.body);
        std::vector<CommentValue> commands;
        for (const QString& word : item.commands)
            commands.push_back(CommentValue::text(batch.pool->addText(word)));
        c.commands = batch.pool->addValues(commands);
        c.userId = batch.pool->addText(u"user");
        batch.comments.push_back(c);
        ++index;
    }
    // The pool that holds the texts goes over together with the comments that refer to it.
    store.replaceAll(std::move(batch));
}

// Share of pixels whose channels differ by more than `threshold`.
inline double differingShare(const QImage& a, const QImage& b, int threshold)
{
    // In one common format the rows can be read as QRgb, and fully transparent pixels are equal
    // whatever colour they had. The loops run over a's size, so b must not be smaller.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > threshold)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

// Mean absolute channel difference.
inline double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
    }
    // Four channels per pixel: frames that differ by 8 in one channel everywhere give 2.
    return sum / (4.0 * x.width() * x.height());
}

// One 850 x 478 frame of the pass over the store at time t, with the effect.
inline QImage passFrame(CommentPass& pass, CommentStore& store, TextEffect effect, double t, QColor background)
{
    QImage image(850, 478, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    FrameSettings settings;
    settings.familyId = pass.fonts().familyId(QStringLiteral("sans-serif"));
    settings.textEffect = effect;
    // The pass writes into the store's records, so a second call on the same store starts from
    // what the first one left there.
    pass.run(painter, store.commentsForRenderer(), t, QRectF(0, 0, 850, 478), settings);
    return image;
}

} // namespace lumaflux::test
