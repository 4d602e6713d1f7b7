#pragma once
// Draws one comment onto the overlay: from cached sprites (the normal way) or
// by stroking and filling glyph paths directly (the exact way the sprites are
// made with, used where a sprite cannot reproduce the look).
#include "render/glyph_strip.h"
#include "render/heap_release.h"
#include "render/sprite_builder.h"
#include "render/sprite_cache.h"
#include "render/sprite_compositor.h"
#include "render/sprite_memory.h"
#include "render/text_look.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace lumaflux {

struct PlacedChar {
    QString text;   // one UTF-16 code unit
    QPointF origin; // left end of its baseline
};

// Everything needed to draw one comment in one frame.
struct CommentPaint {
    QString text; // one line: breaks already turned into spaces
    QFont font;
    int fontSize = 0;
    int familyId = 0;
    TextLook look;
    double scaleRatio = 1;
    QPointF origin;       // left end of the baseline, in the coordinates below
    QTransform transform; // maps those coordinates onto the surface
    double opacity = 1;
    bool rainbow = false;          // moving three-hue gradient fill
    double rainbowHue = 0;         // hue of the first stop, degrees
    double textWidth = 0;          // gradient length
    bool neon = false;             // the glow swells and fades: its blur changes every frame
    std::vector<PlacedChar> chars; // drawn character by character when not empty
    // Set by the painter while it draws a long text piece by piece: the text's
    // glyphs and the piece drawn.
    std::shared_ptr<const GlyphStrip> strip;
    QPoint piece;
};

// Whether a text is outlined piece by piece, only where it can be seen: a
// text this long or this wide.
bool drawnInPieces(const CommentPaint& paint);

// The part of the painter's surface that drawing can change (its device
// within its clip), in the painter's current coordinates.
QRectF paintableArea(const QPainter& painter);

// Colour of the rainbow gradient at t in [0, 1] for a first-stop hue.
QColor rainbowColorAt(double hue, double t);
QLinearGradient rainbowGradient(double hue, QPointF from, double width);

class CommentPainter {
public:
    enum class Mode { Cached, Direct };

    // What the screen shows may hold up to three times the cache's budget (a thousand
    // glowing comments at once need some 460 MiB); what has left the screen goes first.
    explicit CommentPainter(Mode mode = Mode::Cached) : m_mode(mode)
    {
        m_cache.setWorkingSetCeiling(3 * m_cache.byteBudget());
    }

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    SpriteCache& cache() { return m_cache; }

    // Making a comment's sprite strokes every glyph outline, a few ms for a
    // long comment. Past this much making in one frame (a burst of new
    // comments), a frame draws the rest from cached per-character pieces
    // instead, and later frames make their exact sprites within the same
    // allowance. Without a budget every sprite is exact. The pieces of a long
    // text (drawnInPieces) are made whatever the allowance: only those in
    // sight are, a few each frame as it moves.
    void setBuildBudgetMs(double ms) { m_buildBudgetMs = ms; }
    // Between these two, draws are collected and put onto the surface together
    // at the end, leaving out whatever newer comments cover. Outside a frame
    // each draw is finished at once.
    void beginFrame()
    {
        m_buildMsThisFrame = 0;
        m_piecedThisFrame = 0;
        m_inFrame = true;
        m_cache.nextFrame();
    }
    void endFrame(QPainter& painter);
    const SpriteCompositor& compositor() const { return m_compositor; }
    // Each time the cache has evicted another quarter of its budget, the end of
    // the frame gives the heap's freed pages back to the system (see
    // heap_release.h): a storm turns the whole cache over every few minutes.
    void setReleaseFreedMemory(std::function<void()> release) { m_releaseFreedMemory = std::move(release); }
    // Comments of the current or last frame drawn from character pieces.
    int piecedThisFrame() const { return m_piecedThisFrame; }

    void draw(QPainter& painter, const CommentPaint& paint);
    static void drawDirect(QPainter& painter, const CommentPaint& paint);

private:
    // Sprites are handed out by value (their pixels are shared, not copied):
    // making one may evict others from the cache.
    Sprite sprite(const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer = 0);
    struct PlacedCluster {
        QString text;
        int pen = 0; // whole pixels from the text's origin
    };
    struct PieceLayoutKey {
        QString text;
        int fontSize = 0;
        int familyId = 0;
        friend bool operator==(const PieceLayoutKey&, const PieceLayoutKey&) = default;
        friend size_t qHash(const PieceLayoutKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.fontSize, key.familyId);
        }
    };
    static SpriteKey keyFor(
        const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer);
    Sprite make(const SpriteKey& key, const CommentPaint& paint);
    struct GlowShade {
        Sprite cover;
        Sprite dark;
    };
    GlowShade glowShade(const CommentPaint& paint, const TextLook& look);
    void queueSprite(const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer,
        QPoint at, uint alpha = 255);
    void queuePieces(const QString& text, const CommentPaint& paint, const TextLook& look, SpriteKind kind, int layer,
        QPoint at, uint alpha);
    std::vector<PlacedCluster> pieceLayout(const QString& text, const CommentPaint& paint);
    void queue(const CommentPaint& paint, const QRect& visible);
    void queueLook(const CommentPaint& paint);
    Sprite visiblePart(const CommentPaint& paint, const TextLook& look, const QRect& visible);
    void queueNeon(const CommentPaint& paint, QPoint at);
    void queueRainbow(const CommentPaint& paint, QPoint at, QPointF origin);
    void queueColourGlyphs(const CommentPaint& paint, QPoint at);
    static TextLook lookForScaling(const CommentPaint& paint);

    Mode m_mode;
    SpriteCache m_cache;
    SpriteCompositor m_compositor;
    const QImage* m_compositorTarget = nullptr;
    bool m_inFrame = false;
    double m_buildBudgetMs = std::numeric_limits<double>::infinity(); // exact sprites unless a budget is set
    double m_buildMsThisFrame = 0;
    int m_piecedThisFrame = 0;
    QHash<PieceLayoutKey, std::vector<PlacedCluster>> m_pieceLayouts;
    std::function<void()> m_releaseFreedMemory = [] {
        releaseFreedHeapPages();
        SpriteMemory::shared().releaseFreePages();
    };
    size_t m_evictedAtRelease = 0; // the cache's evicted bytes when memory was last released
};

} // namespace lumaflux
