#pragma once
// Puts a frame's comment sprites onto the overlay in drawing order, but first
// works out, front to back, which pixels an opaque pixel of a later comment
// covers, and blends only the rest. In a comment storm most of each comment is
// hidden behind newer ones, so most of the blending never happens; the frame
// comes out the same as drawing every sprite in order.
#include "render/sprite_cache.h"

#include <QPainter>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <vector>

namespace lumaflux {

// Two prepared 8-bit masks mixed, `high` at weight / 256 and `low` at the rest
// (a look between two prepared ones, such as a glow between two blurs). `low`
// must lie within `high`'s rectangle; it is not read at a weight of 256.
struct MaskMix {
    Sprite high;
    QPoint highAt;
    Sprite low;
    QPoint lowAt;
    uint weight = 256;
};

class SpriteCompositor {
public:
    // Collects items for `target`, an ARGB32 premultiplied image.
    void begin(QImage& target);
    bool active() const { return m_target != nullptr; }

    // An ARGB sprite with its top-left at `at`, faded to alpha / 255.
    void addImage(const Sprite& sprite, QPoint at, uint alpha = 255);
    // An 8-bit mask in one premultiplied colour.
    void addTint(const Sprite& mask, QPoint at, QRgb color);
    // Two 8-bit masks mixed, `mask` at weight / 256 and `other` at the rest,
    // in one premultiplied colour: a look between two prepared ones (a glow
    // between two blurs). `other` must lie within `mask`'s rectangle.
    void addTintMix(const Sprite& mask, QPoint at, const Sprite& other, QPoint otherAt, uint weight, QRgb color);
    // A mask in one opaque premultiplied colour with a black part (see
    // blendShaded): the cover and the dark part, each two masks mixed.
    // `dark.low` must have `dark.high`'s rectangle.
    void addShadedMix(const MaskMix& cover, const MaskMix& dark, QRgb color);
    // An 8-bit mask in opaque colours that change from column to column;
    // fill(x0, out, n) gives the colours of target columns x0 to x0 + n - 1.
    void addColumns(const Sprite& mask, QPoint at, const std::function<void(int, QRgb*, int)>& fill);
    // An ARGB sprite turned or scaled by `spriteToTarget` (from the sprite's
    // pixels to the target's), filtered bilinearly, faded to alpha / 255.
    void addTransformed(const Sprite& sprite, const QTransform& spriteToTarget, uint alpha = 255);
    // Anything else, drawn with the painter inside `bounds`; skipped only when
    // all of `bounds` is hidden.
    void addPainted(QRect bounds, std::function<void(QPainter&)> paint);

    // Draws the collected items in order through `painter`, whose device is the target.
    void finish(QPainter& painter);

    // Of the items of the last finish: how many were entirely hidden.
    int hiddenItems() const { return m_hidden; }
    // Pixels blended in the last finish (painted items not counted).
    int64_t blendedPixels() const { return m_blendedPixels; }

private:
    enum class Kind : uint8_t { Image, Tint, TintMix, Columns, Transformed, Painted, Shaded };
    struct Item {
        Kind kind = Kind::Image;
        Sprite sprite{};
        QRect area{}; // on the target, clipped
        QPoint at{};  // top-left of the sprite on the target
        uint alpha = 255;
        QRgb color = 0;
        size_t columnsStart = 0; // into m_columns; for shaded mixes, into m_darks
        size_t visibleStart = 0; // into m_visible: per row, a flag per 64-pixel stretch of the target
        size_t openStart = 0;    // transformed items, into m_open: per row, the pixels of each stretch to blend
        size_t rowsStart = 0;    // transformed items, into m_turnedRows: per row, where its samples lie
        int firstWord = 0;       // the first stretch the item touches
        int wordCount = 0;
        bool hidden = false;
        Sprite other{}; // mixed tints and shades: the second mask, its top-left and the first's weight
        QPoint otherAt{};
        uint weight = 256;
        QTransform targetToSprite{}; // transformed items
        std::function<void(QPainter&)> paint{};
    };
    // A transformed item's row: the columns it samples and its sample line (from column left on).
    struct TurnedRow {
        int left = 0, right = -1;
        float x = 0, y = 0, dx = 0, dy = 0;
    };
    void cullTransformed(Item& item);
    void addBitmap(Item item);
    void cullBackToFront();
    bool coversAll(const QRect& area) const;
    void blendVisible(const Item& item);
    uchar* rowBuffer(int n); // room for a row of n coverages
    void blendTransformed(const Item& item);

    QImage* m_target = nullptr;
    int m_wordsPerRow = 0;
    std::vector<Item> m_items;
    std::vector<QRgb> m_columns;
    CoverageBits m_cover;                                           // opaque pixels of items in front, per target row
    std::vector<uint8_t, SpriteMemoryAllocator<uint8_t>> m_visible; // stretches each bitmap item still has to blend
    CoverageBits m_open;                                            // pixels each transformed item still has to blend
    std::vector<TurnedRow> m_turnedRows;
    std::vector<MaskMix> m_darks; // the dark parts of shaded mixes
    std::vector<uchar> m_rows;    // rows of mixed masks
    int m_hidden = 0;
    int64_t m_blendedPixels = 0;
};

} // namespace lumaflux
