#pragma once
// The per-frame pass over the comments that can be on screen: speech trigger,
// visibility, style and size, measured width, lane, position, effects, drawing.
#include "comments/comment.h"
#include "render/comment_font.h"
#include "render/comment_painter.h"
#include "render/comment_piles.h"
#include "render/frame_geometry.h"
#include "render/lane_allocator.h"
#include "render/speech_trigger.h"
#include "render/text_effects.h"
#include "render/text_look.h"
#include "render/viewer_settings.h"

#include <QPainter>
#include <QRectF>
#include <QString>

#include <span>
#include <vector>

namespace lumaflux {

// The viewer settings as one frame reads them, with the comment font's family
// list resolved to the pass's family id.
struct FrameSettings : ViewerSettings {
    int familyId = 0;
    double speedFactor() const { return speedFactorFrom(commentSpeed); }
};

// Line feeds, carriage returns, tabs and form feeds drawn as spaces: always one line.
QString oneLineText(QStringView text);

// Font size of a comment: the frame's size, 1.35 times for big, 0.75 times for
// small (small wins when both are set).
int commentFontSize(int effectiveFontSize, bool big, bool small);

class CommentPass {
public:
    // speak: where each comment goes to be read aloud as playback reaches it.
    explicit CommentPass(SpeechTrigger::SpeakHook speak = {});
    CommentPass(const CommentPass&) = delete; // its lanes measure through it
    CommentPass& operator=(const CommentPass&) = delete;

    // Runs over the visible window of comments at frame time t, drawing into painter.
    void run(QPainter& painter, std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings);
    // The same pass without drawing or speech: only gives lanes to the comments
    // that become visible, measuring none that may lie in a pile. Used to replay
    // playback up to a moment quickly.
    void placeOnly(std::span<Comment> comments, double t, const QRectF& vBox, const FrameSettings& settings);

    LaneAllocator& lanes() { return m_lanes; }
    SpeechTrigger& speech() { return m_speech; }
    FontFamilyRegistry& fonts() { return m_fonts; }
    CommentPainter& painter() { return m_painter; }
    const FrameGeometry& geometry() const { return m_geometry; }
    // How many comments the last pass drew, how many widths it measured, and
    // how many visible comments it left out under the newest of their piles.
    int drawnCount() const { return m_drawn; }
    int measuredCount() const { return m_measured; }
    int buriedCount() const { return m_buried; }

private:
    struct Visible {
        size_t index;
        double durationMs;
        double vposMs;
        int lane;
        int family;
    };
    void followCap(std::span<Comment> comments, int cap);
    int countOnPicture(std::span<const Comment> comments, size_t from, size_t to, double t, double speedFactor) const;
    void place(std::span<Comment> comments, Comment& c, double elapsed, double durationMs, const QRectF& vBox,
        const FrameSettings& settings, PileFinder& piles);
    void drawComment(QPainter& painter, Comment& c, double elapsed, double durationMs, const QRectF& vBox,
        const FrameSettings& settings);
    QPointF basePosition(const Comment& c, CommentPosition position, int fontSize, double textWidth, double elapsed,
        double durationMs, const QRectF& vBox) const;
    void applyMotion(CommentPaint& paint, QPointF& origin, const Comment& c, TextEffect effect, int fontSize,
        double textWidth, double elapsed, double durationMs, const QRectF& vBox) const;
    void placeCharacters(
        CommentPaint& paint, QPainter& painter, TextEffect effect, double elapsed, const FrameSettings& settings);
    QString shownText(const Comment& c, double elapsed, double durationMs, TextEffect effect) const;
    double commentWidth(
        Comment& c, const QFont& font, int fontSize, const QString& displayText, const FrameSettings& settings);
    double measure(const QFont& font, const QString& text);

    LaneAllocator m_lanes;
    SpeechTrigger m_speech;
    FontFamilyRegistry m_fonts;
    CommentPainter m_painter;
    FrameGeometry m_geometry;
    // Where the last placeOnly left off.
    struct PlacedUpTo {
        const Comment* data = nullptr;
        size_t size = 0;
        double speedFactor = 0;
        double t = 0;
    };
    PlacedUpTo m_placedUpTo;
    int m_capInForce = 0; // the cap on comments at once that the records' _capped flags follow
    PileCounter m_piles;
    std::vector<Visible> m_visible; // this frame's visible comments, in store order
    std::vector<Visible> m_shown;   // those that show, newest first
    int m_drawn = 0;
    int m_measured = 0;
    int m_buried = 0;
};

} // namespace lumaflux
