#include "render/sprite_compositor.h"

#include "render/pixel_blend.h"

#include <algorithm>
#include <bit>

namespace lumaflux {

namespace {

// Bits of target word `word` that lie between columns left and right (inclusive).
uint64_t columnRange(int word, int left, int right)
{
    const int from = std::max(left - word * 64, 0);
    const int to = std::min(right - word * 64, 63);
    if (from > to)
        return 0;
    const uint64_t upTo = to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1;
    return upTo & ~((uint64_t(1) << from) - 1);
}

// Like bitsAt, for any offset and row: outside the coverage everything reads as 0.
uint64_t bitsAtAnywhere(
    const SpriteCoverage& coverage, const uint64_t* (SpriteCoverage::*rowOf)(int) const, int height, int y, int offset)
{
    if (y < 0 || y >= height || offset <= -64 || offset >= coverage.width)
        return 0;
    return bitsAt((coverage.*rowOf)(y), offset);
}

// Columns [from, from + n) of target row y of two masks mixed (see MaskMix),
// zero where the masks do not reach; `low` may be null.
void mixRow(
    const QImage& high, QPoint highAt, const QImage* low, QPoint lowAt, uint weight, int y, int from, int n, uchar* out)
{
    const int highY = y - highAt.y();
    if (highY < 0 || highY >= high.height()) {
        std::fill(out, out + n, uchar(0));
        return;
    }
    const int left = std::clamp(highAt.x(), from, from + n);
    const int right = std::clamp(highAt.x() + high.width(), left, from + n);
    std::fill(out, out + (left - from), uchar(0));
    std::fill(out + (right - from), out + n, uchar(0));
    const uchar* first = high.constScanLine(highY) + (left - highAt.x());
    uchar* mixed = out + (left - from);
    if (weight >= 256) {
        std::copy(first, first + (right - left), mixed);
        return;
    }
    int lowLeft = left, lowRight = left; // the columns the second mask has on this row
    const int lowY = low ? y - lowAt.y() : -1;
    if (low && lowY >= 0 && lowY < low->height()) {
        lowLeft = std::clamp(lowAt.x(), left, right);
        lowRight = std::clamp(lowAt.x() + low->width(), lowLeft, right);
    }
    mixMasks(mixed, first, nullptr, lowLeft - left, weight);
    if (lowRight > lowLeft)
        mixMasks(mixed + (lowLeft - left), first + (lowLeft - left), low->constScanLine(lowY) + (lowLeft - lowAt.x()),
            lowRight - lowLeft, weight);
    mixMasks(mixed + (lowRight - left), first + (lowRight - left), nullptr, right - lowRight, weight);
}

// A mask placed on the target, its rows read without calls into QImage.
class MaskPlane {
public:
    MaskPlane() = default;
    MaskPlane(const QImage& image, QPoint at)
        : m_top(image.isNull() ? nullptr : image.constBits()), m_stride(image.bytesPerLine()), m_at(at),
          m_width(image.width()), m_height(image.height())
    {
    }
    MaskRow row(int y) const
    {
        if (!m_top || y < m_at.y() || y >= m_at.y() + m_height)
            return {};
        return {m_top + (y - m_at.y()) * m_stride, m_at.x(), m_at.x() + m_width};
    }

private:
    const uchar* m_top = nullptr;
    qsizetype m_stride = 0;
    QPoint m_at;
    int m_width = 0;
    int m_height = 0;
};

} // namespace

void SpriteCompositor::begin(QImage& target)
{
    m_target = &target;
    m_wordsPerRow = (target.width() + 63) / 64;
    m_items.clear();
    m_columns.clear();
    m_darks.clear();
}

void SpriteCompositor::addBitmap(Item item)
{
    if (!item.sprite.coverage)
        item.sprite.coverage = computeCoverage(item.sprite.image);
    item.area = QRect(item.at, item.sprite.image.size()) & m_target->rect();
    if (item.area.isEmpty())
        return;
    m_items.push_back(std::move(item));
}

void SpriteCompositor::addImage(const Sprite& sprite, QPoint at, uint alpha)
{
    if (alpha == 0)
        return;
    addBitmap(Item{.kind = Kind::Image, .sprite = sprite, .at = at, .alpha = alpha});
}

void SpriteCompositor::addTint(const Sprite& mask, QPoint at, QRgb color)
{
    if (color == 0)
        return;
    addBitmap(Item{.kind = Kind::Tint, .sprite = mask, .at = at, .color = color});
}

void SpriteCompositor::addTintMix(
    const Sprite& mask, QPoint at, const Sprite& other, QPoint otherAt, uint weight, QRgb color)
{
    if (color == 0)
        return;
    if (weight >= 256) {
        addTint(mask, at, color);
        return;
    }
    Sprite second = other;
    if (!second.coverage)
        second.coverage = computeCoverage(second.image);
    addBitmap(Item{.kind = Kind::TintMix,
        .sprite = mask,
        .at = at,
        .color = color,
        .other = std::move(second),
        .otherAt = otherAt,
        .weight = weight});
}

void SpriteCompositor::addShadedMix(const MaskMix& cover, const MaskMix& dark, QRgb color)
{
    Item item{.kind = Kind::Shaded, .sprite = cover.high, .at = cover.highAt, .color = color, .weight = cover.weight};
    item.columnsStart = m_darks.size();
    if (cover.weight < 256) {
        item.other = cover.low;
        item.otherAt = cover.lowAt;
        if (!item.other.coverage)
            item.other.coverage = computeCoverage(item.other.image);
    }
    const size_t before = m_items.size();
    addBitmap(std::move(item));
    if (m_items.size() > before)
        m_darks.push_back(dark);
}

void SpriteCompositor::addColumns(const Sprite& mask, QPoint at, const std::function<void(int, QRgb*, int)>& fill)
{
    const QRect area = QRect(at, mask.image.size()) & m_target->rect();
    if (area.isEmpty())
        return;
    const size_t start = m_columns.size();
    m_columns.resize(start + size_t(area.width()));
    fill(area.left(), m_columns.data() + start, area.width());
    addBitmap(Item{.kind = Kind::Columns, .sprite = mask, .at = at, .columnsStart = start});
}

void SpriteCompositor::addTransformed(const Sprite& sprite, const QTransform& spriteToTarget, uint alpha)
{
    if (alpha == 0 || !spriteToTarget.isInvertible() || sprite.image.isNull())
        return;
    const QRect bounds = spriteToTarget.mapRect(QRectF(QPointF(0, 0), QSizeF(sprite.image.size()))).toAlignedRect();
    const QRect area = bounds.adjusted(-1, -1, 1, 1) & m_target->rect();
    if (area.isEmpty())
        return;
    Sprite withCoverage = sprite;
    if (!withCoverage.coverage)
        withCoverage.coverage = computeCoverage(withCoverage.image);
    m_items.push_back(Item{.kind = Kind::Transformed,
        .sprite = std::move(withCoverage),
        .area = area,
        .alpha = alpha,
        .targetToSprite = spriteToTarget.inverted()});
}

void SpriteCompositor::addPainted(QRect bounds, std::function<void(QPainter&)> paint)
{
    const QRect area = bounds & m_target->rect();
    if (area.isEmpty())
        return;
    m_items.push_back(Item{.kind = Kind::Painted, .area = area, .paint = std::move(paint)});
}

// (A loop of __builtin_prefetch alone counts as having no effect, and the
// optimiser drops it; the instruction is written out instead.)
static void prefetchRange(const uchar* first, const uchar* last)
{
    for (const uchar* p = first; p < last; p += 64)
        asm volatile("prefetcht0 %0" : : "m"(*p));
}

bool SpriteCompositor::coversAll(const QRect& area) const
{
    const int firstWord = area.left() / 64;
    const int lastWord = area.right() / 64;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint64_t* cover = m_cover.data() + size_t(y) * size_t(m_wordsPerRow);
        for (int k = firstWord; k <= lastWord; ++k) {
            const uint64_t range = columnRange(k, area.left(), area.right());
            if ((cover[k] & range) != range)
                return false;
        }
    }
    return true;
}

// Front to back: each item keeps the pixels that no opaque pixel in front of it
// covers, then adds its own opaque pixels to the cover. What is kept is
// counted in 64-pixel stretches of the target, which are blended whole: the
// blending is cheapest in long runs of memory, and a pixel blended needlessly
// is painted over later anyway.
void SpriteCompositor::cullBackToFront()
{
    m_cover.assign(size_t(m_target->height()) * size_t(m_wordsPerRow), 0);
    m_visible.clear();
    m_open.clear();
    m_turnedRows.clear();
    m_hidden = 0;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        Item& item = *it;
        if (item.kind == Kind::Painted) {
            item.hidden = coversAll(item.area);
            m_hidden += item.hidden ? 1 : 0;
            continue;
        }
        if (item.kind == Kind::Transformed) {
            cullTransformed(item);
            m_hidden += item.hidden ? 1 : 0;
            continue;
        }
        const SpriteCoverage& coverage = *item.sprite.coverage;
        const bool opaque = item.kind == Kind::Columns || (item.kind == Kind::Image && item.alpha == 255)
            || ((item.kind == Kind::Tint || item.kind == Kind::TintMix || item.kind == Kind::Shaded)
                && qAlpha(item.color) == 255);
        // Two masks mixed: ink where either has it, opaque where both are.
        const bool mixed = (item.kind == Kind::TintMix || item.kind == Kind::Shaded) && item.weight < 256;
        // Where the item can have opaque pixels, on the target.
        QRect solidArea = coverage.opaqueBounds.translated(item.at);
        if (mixed)
            solidArea &= item.other.coverage->opaqueBounds.translated(item.otherAt);
        const int solidFirstWord = solidArea.isEmpty() ? 1 : solidArea.left() / 64;
        const int solidLastWord = solidArea.isEmpty() ? 0 : solidArea.right() / 64;
        item.firstWord = item.area.left() / 64;
        item.wordCount = item.area.right() / 64 - item.firstWord + 1;
        item.visibleStart = m_visible.size();
        m_visible.resize(m_visible.size() + size_t(item.area.height()) * size_t(item.wordCount));
        uint8_t* visible = m_visible.data() + item.visibleStart;
        const uint64_t firstRange = columnRange(item.firstWord, item.area.left(), item.area.right());
        const uint64_t lastRange = columnRange(item.firstWord + item.wordCount - 1, item.area.left(), item.area.right());
        bool anyVisible = false;
        // The coverage rows of a storm's sprites are not in the caches either: a few rows ahead are fetched.
        constexpr int kCoverageRowsAhead = 4;
        const size_t coverageRowBytes = size_t(coverage.wordsPerRow) * sizeof(uint64_t);
        auto fetchCoverage = [&](int spriteY) {
            if (spriteY + item.at.y() > item.area.bottom())
                return;
            const auto* ink = reinterpret_cast<const uchar*>(coverage.inkRow(spriteY) - 1);
            const auto* opaqueBits = reinterpret_cast<const uchar*>(coverage.opaqueRow(spriteY) - 1);
            prefetchRange(ink, ink + coverageRowBytes);
            prefetchRange(opaqueBits, opaqueBits + coverageRowBytes);
        };
        for (int r = 0; r < kCoverageRowsAhead; ++r)
            fetchCoverage(item.area.top() - item.at.y() + r);
        for (int y = item.area.top(); y <= item.area.bottom(); ++y) {
            const int spriteY = y - item.at.y();
            fetchCoverage(spriteY + kCoverageRowsAhead);
            const uint64_t* ink = coverage.inkRow(spriteY);
            const uint64_t* solid = coverage.opaqueRow(spriteY);
            uint64_t* cover = m_cover.data() + size_t(y) * size_t(m_wordsPerRow);
            for (int i = 0; i < item.wordCount; ++i, ++visible) {
                const int k = item.firstWord + i;
                uint64_t range = ~uint64_t(0);
                if (i == 0)
                    range &= firstRange;
                if (i == item.wordCount - 1)
                    range &= lastRange;
                const uint64_t open = range & ~cover[k];
                if (open == 0)
                    continue;
                const int offset = k * 64 - item.at.x();
                // Two mixed masks are glows at two blurs: their ink fills nearly
                // all of the wider one's rectangle, so it is not looked up.
                const uint64_t inkBits = mixed ? ~uint64_t(0) : bitsAt(ink, offset);
                if ((inkBits & open) == 0)
                    continue;
                *visible = 1;
                anyVisible = true;
                if (!opaque || y < solidArea.top() || y > solidArea.bottom() || k < solidFirstWord || k > solidLastWord)
                    continue;
                uint64_t opaqueBits = bitsAt(solid, offset);
                if (mixed)
                    opaqueBits &= bitsAtAnywhere(*item.other.coverage, &SpriteCoverage::opaqueRow,
                        item.other.coverage->height, y - item.otherAt.y(), k * 64 - item.otherAt.x());
                cover[k] |= opaqueBits & range;
            }
        }
        item.hidden = !anyVisible;
        m_hidden += item.hidden ? 1 : 0;
    }
}

namespace {

// Target columns whose samples can touch a transformed item's sprite, row by row.
// The sample of pixel x in row y lies at a(y) + b x on each axis; it touches the
// sprite while -1 < a(y) + b x < size. Worked out once per item, the bounds cost
// a multiplication per row instead of divisions.
class SampledSpans {
public:
    SampledSpans(const QTransform& m, QRect area, QSize size)
        : m_area(area), m_x(m.m21(), m.dx() + m.m11() * 0.5 - 0.5, m.m11(), size.width()),
          m_y(m.m22(), m.dy() + m.m12() * 0.5 - 0.5, m.m12(), size.height())
    {
    }

    // False when no column of row y touches the sprite.
    bool span(int y, int& left, int& right) const
    {
        double lo = m_area.left(), hi = m_area.right();
        m_x.clip(y + 0.5, lo, hi);
        m_y.clip(y + 0.5, lo, hi);
        if (hi < lo)
            return false;
        left = int(lo);
        right = int(hi);
        return true;
    }

private:
    struct Axis {
        Axis(double perRow, double start, double perColumn, int size)
            : perRow(perRow), start(start), perColumn(perColumn), inverse(perColumn == 0 ? 0 : 1 / perColumn), size(size)
        {
        }
        void clip(double rowCentre, double& lo, double& hi) const
        {
            const double a = perRow * rowCentre + start;
            if (perColumn == 0) {
                if (a <= -1 || a >= size)
                    hi = lo - 1;
                return;
            }
            double from = (-1 - a) * inverse, to = (size - a) * inverse;
            if (from > to)
                std::swap(from, to);
            lo = std::max(lo, std::floor(from));
            hi = std::min(hi, std::ceil(to));
        }
        double perRow, start, perColumn, inverse;
        int size;
    };
    QRect m_area;
    Axis m_x, m_y;
};

} // namespace

// A turned or scaled sprite keeps the pixels of its rows that are not covered,
// and covers where its samples are opaque.
void SpriteCompositor::cullTransformed(Item& item)
{
    item.firstWord = item.area.left() / 64;
    item.wordCount = item.area.right() / 64 - item.firstWord + 1;
    item.openStart = m_open.size();
    m_open.resize(m_open.size() + size_t(item.area.height()) * size_t(item.wordCount));
    uint64_t* open = m_open.data() + item.openStart;
    item.rowsStart = m_turnedRows.size();
    const SpriteCoverage* coverage = item.alpha == 255 ? item.sprite.coverage.get() : nullptr;
    bool anyVisible = false;
    const QTransform& m = item.targetToSprite; // affine: turned, scaled and moved
    const SampledSpans spans(m, item.area, item.sprite.image.size());
    for (int y = item.area.top(); y <= item.area.bottom(); ++y, open += item.wordCount) {
        int left, right;
        if (!spans.span(y, left, right)) {
            m_turnedRows.push_back({0, -1});
            continue;
        }
        // The sample line from column left on, pixel centres at whole numbers.
        const double atX = m.m11() * (left + 0.5) + m.m21() * (y + 0.5) + m.dx() - 0.5;
        const double atY = m.m12() * (left + 0.5) + m.m22() * (y + 0.5) + m.dy() - 0.5;
        const TurnedRow line{left, right, float(atX), float(atY), float(m.m11()), float(m.m12())};
        m_turnedRows.push_back(line);
        uint64_t* cover = m_cover.data() + size_t(y) * size_t(m_wordsPerRow);
        for (int k = left / 64; k <= right / 64; ++k) {
            const uint64_t pixels = columnRange(k, left, right) & ~cover[k];
            open[k - item.firstWord] = pixels;
            if (!pixels)
                continue;
            anyVisible = true;
            if (coverage)
                cover[k] |= opaqueSamples(*coverage, line.x, line.y, line.dx, line.dy, k * 64 - left, pixels);
        }
    }
    item.hidden = !anyVisible;
}

// Calls run(from, to) for each stretch of target columns [from, to) that an
// item's row has to blend.
template <typename Run>
static void forEachVisibleRun(const uint8_t* visible, int wordCount, int firstWord, int left, int right, Run run)
{
    for (int i = 0; i < wordCount;) {
        if (!visible[i]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < wordCount && visible[end])
            ++end;
        run(std::max((firstWord + i) * 64, left), std::min((firstWord + end) * 64, right + 1));
        i = end;
    }
}

// Blends the item's visible stretches. The sprites of a storm do not fit in the
// processor's caches and only parts of each are read, so the parts a few rows
// further down are fetched ahead.
void SpriteCompositor::blendVisible(const Item& item)
{
    constexpr int kRowsAhead = 16;
    const int bytesPerPixel = item.sprite.image.depth() / 8;
    const int rows = item.area.height();
    const uchar* sourceTop = item.sprite.image.constBits();
    const qsizetype sourceStride = item.sprite.image.bytesPerLine();
    auto sourceRow = [&](int r) { return sourceTop + (item.area.top() + r - item.at.y()) * sourceStride; };
    auto rowVisible = [&](int r) { return m_visible.data() + item.visibleStart + size_t(r) * size_t(item.wordCount); };
    // A shaded mix's cover and dark masks, high and low (the low ones only when mixed).
    MaskPlane shades[4];
    if (item.kind == Kind::Shaded) {
        const MaskMix& dark = m_darks[item.columnsStart];
        const bool mixed = item.weight < 256;
        shades[0] = MaskPlane(item.sprite.image, item.at);
        shades[2] = MaskPlane(dark.high.image, dark.highAt);
        if (mixed) {
            shades[1] = MaskPlane(item.other.image, item.otherAt);
            shades[3] = MaskPlane(dark.low.image, dark.lowAt);
        }
    }
    auto fetchAhead = [&](int r) {
        const uchar* source = sourceRow(r);
        const int y = item.area.top() + r;
        forEachVisibleRun(
            rowVisible(r), item.wordCount, item.firstWord, item.area.left(), item.area.right(), [&](int from, int to) {
                prefetchRange(source + (from - item.at.x()) * bytesPerPixel, source + (to - item.at.x()) * bytesPerPixel);
                for (int m = 1; m < 4; ++m) {
                    const MaskRow mask = shades[m].row(y);
                    const int a = std::max(from, mask.left), b = std::min(to, mask.right);
                    if (mask.bits && a < b)
                        prefetchRange(mask.bits + (a - mask.left), mask.bits + (b - mask.left));
                }
            });
    };
    for (int r = 0; r < std::min(kRowsAhead, rows); ++r)
        fetchAhead(r);
    uchar* targetTop = m_target->bits();
    const qsizetype targetStride = m_target->bytesPerLine();
    for (int r = 0; r < rows; ++r) {
        if (r + kRowsAhead < rows)
            fetchAhead(r + kRowsAhead);
        const uchar* source = sourceRow(r);
        QRgb* row = reinterpret_cast<QRgb*>(targetTop + (item.area.top() + r) * targetStride);
        forEachVisibleRun(
            rowVisible(r), item.wordCount, item.firstWord, item.area.left(), item.area.right(), [&](int from, int to) {
                const int n = to - from;
                const int sx = from - item.at.x();
                m_blendedPixels += n;
                switch (item.kind) {
                case Kind::Image:
                    if (item.alpha == 255)
                        blendOver(row + from, reinterpret_cast<const QRgb*>(source) + sx, n);
                    else
                        blendOverFaded(row + from, reinterpret_cast<const QRgb*>(source) + sx, n, item.alpha);
                    break;
                case Kind::Tint: blendTint(row + from, source + sx, n, item.color); break;
                case Kind::TintMix: {
                    uchar* mixed = rowBuffer(n);
                    mixRow(item.sprite.image, item.at, &item.other.image, item.otherAt, item.weight,
                        item.area.top() + r, from, n, mixed);
                    blendTint(row + from, mixed, n, item.color);
                    break;
                }
                case Kind::Columns:
                    blendColumns(
                        row + from, source + sx, n, m_columns.data() + item.columnsStart + (from - item.area.left()));
                    break;
                case Kind::Shaded: {
                    const int y = item.area.top() + r;
                    const MaskRow masks[4] = {shades[0].row(y), shades[1].row(y), shades[2].row(y), shades[3].row(y)};
                    blendShadedMix(row, from, to, masks, item.weight, item.color);
                    break;
                }
                case Kind::Transformed:
                case Kind::Painted: break;
                }
            });
    }
}

uchar* SpriteCompositor::rowBuffer(int n)
{
    if (m_rows.size() < size_t(n))
        m_rows.resize(size_t(n));
    return m_rows.data();
}

// Blends the groups of eight target pixels that hold an uncovered pixel: a
// sample costs several times a plain pixel, so the covered ones are skipped
// even inside a stretch.
void SpriteCompositor::blendTransformed(const Item& item)
{
    const QImage& image = item.sprite.image;
    const SampledImage source{
        reinterpret_cast<const QRgb*>(image.constBits()), image.width(), image.height(), image.bytesPerLine() / 4};
    // A turned sprite is read across its rows, which the processor cannot
    // fetch ahead by itself; reading it through once in order first is cheaper.
    prefetchRange(image.constBits(), image.constBits() + image.sizeInBytes());
    uchar* targetTop = m_target->bits();
    const qsizetype targetStride = m_target->bytesPerLine();
    const uint64_t* open = m_open.data() + item.openStart;
    const TurnedRow* rows = m_turnedRows.data() + item.rowsStart;
    for (int y = item.area.top(); y <= item.area.bottom(); ++y, open += item.wordCount) {
        const TurnedRow& line = rows[y - item.area.top()];
        const int left = line.left, right = line.right;
        if (left > right)
            continue;
        QRgb* row = reinterpret_cast<QRgb*>(targetTop + y * targetStride) + left;
        // Runs of groups with something to blend, carried across stretches.
        int runStart = -1;
        auto finishRun = [&](int end) {
            if (runStart < 0)
                return;
            const int from = std::max(runStart, left), to = std::min(end, right + 1);
            m_blendedPixels += to - from;
            blendSampled(row, from - left, to - left, source, line.x, line.y, line.dx, line.dy, item.alpha);
            runStart = -1;
        };
        for (int k = left / 64; k <= right / 64; ++k) {
            const uint64_t pixels = open[k - item.firstWord];
            for (int group = 0; group < 8; ++group) {
                const int groupLeft = k * 64 + group * 8;
                if ((pixels >> (group * 8)) & 0xff) {
                    if (runStart < 0)
                        runStart = groupLeft;
                } else {
                    finishRun(groupLeft);
                }
            }
        }
        finishRun((right / 64 + 1) * 64);
    }
}

void SpriteCompositor::finish(QPainter& painter)
{
    if (!m_target)
        return;
    cullBackToFront();
    m_blendedPixels = 0;
    for (const Item& item : m_items) {
        if (item.hidden)
            continue;
        if (item.kind == Kind::Painted)
            item.paint(painter);
        else if (item.kind == Kind::Transformed)
            blendTransformed(item);
        else
            blendVisible(item);
    }
    m_items.clear();
    m_columns.clear();
    m_darks.clear();
    m_target = nullptr;
}

} // namespace lumaflux
