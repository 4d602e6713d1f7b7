// The compositor leaves out what opaque newer sprites cover, and the frame
// must come out exactly as drawing every item in order would make it.
#include "render/pixel_blend.h"
#include "render/sprite_compositor.h"

#include <QTest>

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <random>

using namespace lumaflux;

class SpriteCompositorTest : public QObject {
    Q_OBJECT

private slots:
    void sameFrameAsDrawingEverythingInOrder_data();
    void sameFrameAsDrawingEverythingInOrder();
    void hiddenItemsAndPaintedOrder();
    void blendKernelsMatchOnePixelArithmetic();
    void shadedMixMatchesOnePixelArithmetic();
    void glowLayersInOnePassAsDrawnOneAfterAnother();
    void turnedSpritesAsThePainterDrawsThem_data();
    void turnedSpritesAsThePainterDrawsThem();
    void turnedStormSameAsDrawingEachAlone_data();
    void turnedStormSameAsDrawingEachAlone();
    void sampledBlendSameWithAndWithoutVectors();
    void opaqueSamplesSameWithAndWithoutVectors();
};

namespace {

QRgb over(QRgb src, QRgb dst)
{
    return src + byteMul(dst, 255 - qAlpha(src));
}

// A sprite with transparent, opaque and part-covered pixels in stretches, as text has.
Sprite randomSprite(std::mt19937& rng, bool mask)
{
    std::uniform_int_distribution<int> size(1, 300);
    std::uniform_int_distribution<int> run(1, 40);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_int_distribution<int> byte(1, 254);
    Sprite s;
    s.image = QImage(size(rng), size(rng) / 3 + 1, mask ? QImage::Format_Alpha8 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < s.image.height(); ++y) {
        for (int x = 0; x < s.image.width();) {
            const int k = kind(rng);
            for (int n = run(rng); n > 0 && x < s.image.width(); --n, ++x) {
                const int a = k == 0 ? 0 : k == 1 ? 255 : byte(rng);
                if (mask) {
                    s.image.scanLine(y)[x] = uchar(a);
                } else {
                    const QRgb c = qRgba(byte(rng), byte(rng), byte(rng), a);
                    reinterpret_cast<QRgb*>(s.image.scanLine(y))[x] = qPremultiply(c);
                }
            }
        }
    }
    s.coverage = computeCoverage(s.image);
    return s;
}

// A sprite of solid shapes with soft edges and a half-transparent one, as an
// outlined comment is: opaque areas several pixels across.
Sprite shapesSprite(std::mt19937& rng)
{
    Sprite s;
    s.image = QImage(40 + int(rng() % 260), 20 + int(rng() % 60), QImage::Format_ARGB32_Premultiplied);
    s.image.fill(Qt::transparent);
    QPainter painter(&s.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    auto shape = [&] {
        return QRectF(rng() % uint(s.image.width()), rng() % uint(s.image.height()), 4 + rng() % 40, 4 + rng() % 30);
    };
    for (int i = 0, n = 3 + int(rng() % 6); i < n; ++i) {
        painter.setBrush(QColor::fromRgb(rng() % 256, rng() % 256, rng() % 256));
        i % 2 ? painter.drawEllipse(shape()) : painter.drawRoundedRect(shape(), 3, 3);
    }
    painter.setBrush(QColor(255, 255, 255, 120));
    painter.drawEllipse(shape());
    painter.end();
    s.coverage = computeCoverage(s.image);
    return s;
}

struct Drawn {
    enum Kind { Image, Faded, Tint, Columns, TintMix, Shaded } kind;
    Sprite sprite;
    QPoint at;
    uint alpha;
    QRgb color;
    Sprite other = {}; // TintMix: a second mask inside the first, mixed at 256 - alpha
    QPoint otherAt = {};
    MaskMix cover = {}; // Shaded: the cover and its dark part, in `color`
    MaskMix dark = {};
};

uint maskAt(const Sprite& mask, QPoint maskAt, QPoint p)
{
    const QPoint inside = p - maskAt;
    return mask.image.rect().contains(inside) ? mask.image.constScanLine(inside.y())[inside.x()] : 0;
}

uint mixAt(const MaskMix& mix, QPoint p)
{
    const uint high = maskAt(mix.high, mix.highAt, p);
    if (mix.weight >= 256)
        return high;
    return (high * mix.weight + maskAt(mix.low, mix.lowAt, p) * (256 - mix.weight) + 128) >> 8;
}

// Two random masks, the second inside the first, mixed at a random weight (256 at times).
MaskMix randomMix(std::mt19937& rng, QPoint at)
{
    MaskMix mix{randomSprite(rng, true), at, {}, {}, rng() % 3 ? uint(rng() % 256) : 256u};
    const Sprite second = randomSprite(rng, true);
    const QSize size = second.image.size().boundedTo(mix.high.image.size());
    mix.low.image = second.image.copy(QRect(QPoint(0, 0), size));
    mix.low.coverage = computeCoverage(mix.low.image);
    const QSize slack = mix.high.image.size() - size;
    mix.lowAt = at + QPoint(int(rng() % uint(slack.width() + 1)), int(rng() % uint(slack.height() + 1)));
    return mix;
}

// The mixed coverage of a TintMix item at sprite pixel (x, y) of its first mask.
uint mixedCoverage(const Drawn& d, int x, int y)
{
    const QPoint p = d.at + QPoint(x, y) - d.otherAt;
    const uint second = d.other.image.rect().contains(p) ? d.other.image.constScanLine(p.y())[p.x()] : 0;
    return (d.sprite.image.constScanLine(y)[x] * d.alpha + second * (256 - d.alpha) + 128) >> 8;
}

QRgb columnColor(int x)
{
    return qRgb((x * 7) & 255, (x * 13) & 255, (x * 29) & 255);
}

// A dark part for a mixed cover: two masks on the first cover mask's
// rectangle, each no darker than the cover mask it goes with.
MaskMix darkFor(std::mt19937& rng, const MaskMix& cover)
{
    MaskMix dark{{}, cover.highAt, {}, cover.highAt, cover.weight};
    for (Sprite* part : {&dark.high, &dark.low}) {
        part->image = QImage(cover.high.image.size(), QImage::Format_Alpha8);
        for (int y = 0; y < part->image.height(); ++y) {
            for (int x = 0; x < part->image.width(); ++x) {
                const QPoint p = cover.highAt + QPoint(x, y);
                const uint limit = part == &dark.high ? maskAt(cover.high, cover.highAt, p)
                                                      : maskAt(cover.low, cover.lowAt, p);
                part->image.scanLine(y)[x] = uchar(rng() % 3 == 0 ? limit : rng() % (limit + 1));
            }
        }
        part->coverage = computeCoverage(part->image);
    }
    return dark;
}

void drawShaded(QImage& target, const Drawn& d)
{
    const QRect area = QRect(d.cover.highAt, d.cover.high.image.size()) & target.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QRgb& out = reinterpret_cast<QRgb*>(target.scanLine(y))[x];
            out = shadedPixel(out, mixAt(d.cover, QPoint(x, y)), mixAt(d.dark, QPoint(x, y)), d.color);
        }
    }
}

// The reference: every pixel of every item, in order.
void drawInOrder(QImage& target, const std::vector<Drawn>& items)
{
    for (const Drawn& d : items) {
        if (d.kind == Drawn::Shaded) {
            drawShaded(target, d);
            continue;
        }
        for (int y = 0; y < d.sprite.image.height(); ++y) {
            for (int x = 0; x < d.sprite.image.width(); ++x) {
                const QPoint p = d.at + QPoint(x, y);
                if (!target.rect().contains(p))
                    continue;
                QRgb& out = reinterpret_cast<QRgb*>(target.scanLine(p.y()))[p.x()];
                const uchar* row = d.sprite.image.constScanLine(y);
                QRgb src = 0;
                switch (d.kind) {
                case Drawn::Image: src = reinterpret_cast<const QRgb*>(row)[x]; break;
                case Drawn::Faded: src = byteMul(reinterpret_cast<const QRgb*>(row)[x], d.alpha); break;
                case Drawn::Tint: src = byteMul(d.color, row[x]); break;
                case Drawn::Columns: src = byteMul(columnColor(p.x()), row[x]); break;
                case Drawn::TintMix: src = byteMul(d.color, mixedCoverage(d, x, y)); break;
                case Drawn::Shaded: break;
                }
                out = over(src, out);
            }
        }
    }
}

// The storm tables' columns: how many items, the target's width, the random seed.
void addStormColumns()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("width");
    QTest::addColumn<unsigned>("seed");
}

// A storm table's row: its items' count, the random numbers, and the frame to
// draw (actual) and its reference (expected), both on the same background.
struct StormCase {
    int items;
    int width;
    std::mt19937 rng;
    QImage expected;
    QImage actual;
};

StormCase fetchStormCase()
{
    QFETCH(int, items);
    QFETCH(int, width);
    QFETCH(unsigned, seed);
    QImage background(width, 180, QImage::Format_ARGB32_Premultiplied);
    background.fill(QColor(20, 40, 90));
    return {items, width, std::mt19937(seed), background, background.copy()};
}

} // namespace

void SpriteCompositorTest::sameFrameAsDrawingEverythingInOrder_data()
{
    addStormColumns();
    QTest::newRow("one") << 1 << 200 << 1u;
    QTest::newRow("a few, narrow target") << 8 << 63 << 2u;
    QTest::newRow("storm") << 300 << 640 << 3u;
    QTest::newRow("storm, width not a multiple of 64") << 300 << 517 << 4u;
    QTest::newRow("wider than 4096") << 40 << 4300 << 5u;
}

void SpriteCompositorTest::sameFrameAsDrawingEverythingInOrder()
{
    auto [items, width, rng, expected, actual] = fetchStormCase();

    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> x(-150, width + 10);
    std::uniform_int_distribution<int> y(-60, 190);
    std::vector<Drawn> drawn;
    for (int i = 0; i < items; ++i) {
        const auto k = Drawn::Kind(kind(rng));
        const bool mask = k == Drawn::Tint || k == Drawn::Columns || k == Drawn::TintMix;
        Drawn d{k, randomSprite(rng, mask), QPoint(x(rng), y(rng)), uint(rng() % 255), 0};
        d.color = i % 2 ? qRgb(250, 30, 200) : qPremultiply(qRgba(0, 200, 255, 128));
        if (k == Drawn::TintMix) { // a smaller mask somewhere inside the first
            const Sprite second = randomSprite(rng, true);
            const QSize size = second.image.size().boundedTo(d.sprite.image.size());
            d.other.image = second.image.copy(QRect(QPoint(0, 0), size));
            d.other.coverage = computeCoverage(d.other.image);
            const QSize slack = d.sprite.image.size() - size;
            d.otherAt = d.at + QPoint(int(rng() % uint(slack.width() + 1)), int(rng() % uint(slack.height() + 1)));
        }
        if (k == Drawn::Shaded) { // in an opaque colour
            d.cover = randomMix(rng, d.at);
            d.dark = darkFor(rng, d.cover);
            d.color = i % 2 ? qRgb(250, 30, 200) : qRgb(255, 255, 255);
        }
        drawn.push_back(d);
    }
    drawInOrder(expected, drawn);

    SpriteCompositor compositor;
    compositor.begin(actual);
    for (const Drawn& d : drawn) {
        switch (d.kind) {
        case Drawn::Image: compositor.addImage(d.sprite, d.at); break;
        case Drawn::Faded: compositor.addImage(d.sprite, d.at, d.alpha); break;
        case Drawn::Tint: compositor.addTint(d.sprite, d.at, d.color); break;
        case Drawn::TintMix: compositor.addTintMix(d.sprite, d.at, d.other, d.otherAt, d.alpha, d.color); break;
        case Drawn::Shaded: compositor.addShadedMix(d.cover, d.dark, d.color); break;
        case Drawn::Columns:
            compositor.addColumns(d.sprite, d.at, [](int x0, QRgb* out, int n) {
                for (int i = 0; i < n; ++i)
                    out[i] = columnColor(x0 + i);
            });
            break;
        }
    }
    QPainter painter(&actual);
    compositor.finish(painter);
    painter.end();
    QCOMPARE(actual, expected);
}

void SpriteCompositorTest::hiddenItemsAndPaintedOrder()
{
    QImage target(128, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    Sprite opaque;
    opaque.image = QImage(128, 32, QImage::Format_ARGB32_Premultiplied);
    opaque.image.fill(QColor(0, 255, 0));
    Sprite small;
    small.image = QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.image.fill(QColor(255, 0, 0));

    SpriteCompositor compositor;
    compositor.begin(target);
    int paintedCalls = 0;
    // Behind the opaque band: hidden, never painted.
    compositor.addImage(small, QPoint(5, 5));
    compositor.addPainted(QRect(20, 2, 30, 20), [&](QPainter&) { ++paintedCalls; });
    // Half behind it: painted, and the band then covers its upper part.
    compositor.addPainted(QRect(60, 20, 20, 30), [&](QPainter& p) {
        ++paintedCalls;
        p.fillRect(QRect(60, 20, 20, 30), Qt::blue);
    });
    compositor.addImage(opaque, QPoint(0, 0));
    QPainter painter(&target);
    compositor.finish(painter);
    painter.end();

    QCOMPARE(compositor.hiddenItems(), 2);
    QCOMPARE(paintedCalls, 1);
    QCOMPARE(target.pixel(7, 7), qRgb(0, 255, 0));
    QCOMPARE(target.pixel(70, 25), qRgb(0, 255, 0));
    QCOMPARE(target.pixel(70, 40), qRgb(0, 0, 255));
    QCOMPARE(target.pixel(70, 60), qRgb(0, 0, 0));
}

// Every length from 0 to 40 goes through the eight-, four- and one-pixel parts.
void SpriteCompositorTest::blendKernelsMatchOnePixelArithmetic()
{
    std::mt19937 rng(9);
    for (int n = 0; n <= 40; ++n) {
        std::vector<QRgb> src(static_cast<size_t>(n)), dst(src), colors(src);
        std::vector<uchar> mask(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            src[size_t(i)] = qPremultiply(rng());
            dst[size_t(i)] = qPremultiply(rng());
            colors[size_t(i)] = rng() | 0xff000000u;
            mask[size_t(i)] = uchar(rng());
        }
        const QRgb tint = qPremultiply(qRgba(200, 100, 50, 180));
        auto expectRow = [&](auto kernel, auto pixel) {
            std::vector<QRgb> out = dst;
            kernel(out.data());
            for (int i = 0; i < n; ++i)
                QCOMPARE(out[size_t(i)], over(pixel(i), dst[size_t(i)]));
        };
        expectRow([&](QRgb* d) { blendOver(d, src.data(), n); }, [&](int i) { return src[size_t(i)]; });
        expectRow(
            [&](QRgb* d) { blendOverFaded(d, src.data(), n, 77); }, [&](int i) { return byteMul(src[size_t(i)], 77); });
        expectRow([&](QRgb* d) { blendTint(d, mask.data(), n, tint); },
            [&](int i) { return byteMul(tint, mask[size_t(i)]); });
        expectRow([&](QRgb* d) { blendColumns(d, mask.data(), n, colors.data()); },
            [&](int i) { return byteMul(colors[size_t(i)], mask[size_t(i)]); });
    }
}

// A shaded mix over a row: each of the four masks present or missing, and
// placed so that it begins and ends anywhere in the blended columns or
// beyond them (the dark parts within their covers, the low masks within the
// high ones), against the one-pixel arithmetic.
void SpriteCompositorTest::shadedMixMatchesOnePixelArithmetic()
{
    std::mt19937 rng(11);
    const QRgb color = qRgb(250, 30, 200);
    std::vector<int> lengths(41);
    std::iota(lengths.begin(), lengths.end(), 0);
    lengths.insert(lengths.end(), {77, 130, 200});
    for (int n : lengths) {
        for (int round = 0; round < 6; ++round) {
            const int from = int(rng() % 9), to = from + n;
            std::vector<QRgb> row(size_t(to + 9));
            for (QRgb& pixel : row)
                pixel = rng() % 4 ? qPremultiply(rng()) : 0;
            // Spans: round 0 covers all the columns, the others begin and end at random.
            auto span = [&](int left, int right) {
                if (round == 0)
                    return std::pair{left, right};
                const int a = left + int(rng() % uint(right - left + 1));
                return std::pair{a, a + int(rng() % uint(right - a + 1))};
            };
            const auto [highLeft, highRight] = span(from - 20, to + 20);
            const auto [lowLeft, lowRight] = span(highLeft, highRight);
            const auto [darkLeft, darkRight] = span(highLeft, highRight);
            const auto [darkLowLeft, darkLowRight] = span(lowLeft, lowRight);
            std::vector<uchar> cover[2], dark[2]; // by target column
            for (auto* column : {&cover[0], &cover[1], &dark[0], &dark[1]})
                column->assign(row.size() + 40, 0);
            auto at = [](int x) { return size_t(x + 20); };
            for (int x = highLeft; x < highRight; ++x)
                cover[0][at(x)] = uchar(rng());
            for (int x = lowLeft; x < lowRight; ++x)
                cover[1][at(x)] = uchar(rng());
            for (int x = darkLeft; x < darkRight; ++x)
                dark[0][at(x)] = uchar(rng() % 3 == 0 ? cover[0][at(x)] : rng() % (cover[0][at(x)] + 1u));
            for (int x = darkLowLeft; x < darkLowRight; ++x)
                dark[1][at(x)] = uchar(rng() % (cover[1][at(x)] + 1u));
            auto maskRow = [&](const std::vector<uchar>& column, int left, int right) {
                return MaskRow{column.data() + at(left), left, right};
            };
            const MaskRow rows[4] = {maskRow(cover[0], highLeft, highRight), maskRow(cover[1], lowLeft, lowRight),
                maskRow(dark[0], darkLeft, darkRight), maskRow(dark[1], darkLowLeft, darkLowRight)};
            for (int present = 0; present < 16; ++present) {
                if ((present & 4 && !(present & 1)) || (present & 8 && !(present & 2))) // a dark part needs its cover
                    continue;
                MaskRow masks[4];
                for (int m = 0; m < 4; ++m)
                    masks[m] = present & (1 << m) ? rows[m] : MaskRow{};
                for (uint weight : {256u, 0u, 77u}) {
                    std::vector<QRgb> shaded = row;
                    blendShadedMix(shaded.data(), from, to, masks, weight, color);
                    auto mixed = [&](const std::vector<uchar>& high, const std::vector<uchar>& low, int bit, int x) {
                        const uint a = present & bit ? high[at(x)] : 0u, b = present & (bit * 2) ? low[at(x)] : 0u;
                        return (a * weight + b * (256 - weight) + 128) >> 8;
                    };
                    for (int x = 0; x < int(row.size()); ++x) {
                        const QRgb expected = x >= from && x < to ? shadedPixel(row[size_t(x)],
                                                  mixed(cover[0], cover[1], 1, x), mixed(dark[0], dark[1], 4, x), color)
                                                                  : row[size_t(x)];
                        QCOMPARE(shaded[size_t(x)], expected);
                    }
                }
            }
        }
    }
}

// The one-pass blend of a glowing shape against its three layers drawn one
// after the other (glow, black outline, fill with its glow), over opaque and
// half-transparent pixels: within rounding, and opaque wherever a layer is.
void SpriteCompositorTest::glowLayersInOnePassAsDrawnOneAfterAnother()
{
    std::mt19937 rng(21);
    const QRgb colors[] = {qRgb(255, 255, 255), qRgb(250, 30, 200), qRgb(0, 255, 0), qRgb(3, 2, 1)};
    int worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const QRgb color = colors[i % 4];
        const QRgb dst = i % 2 ? (rng() | 0xff000000u) : qPremultiply(rng());
        const uint edges[] = {0, 255, uint(rng() & 255)};
        const uint glow = edges[rng() % 3], outline = edges[rng() % 3], fill = edges[rng() % 3];
        QRgb layered = over(byteMul(color, glow), dst);
        layered = over(qRgba(0, 0, 0, int(outline)), layered);
        layered = over(byteMul(color, fill), layered);
        const Shade shade = glowLayersShade(glow, outline, fill);
        QVERIFY(shade.dark <= shade.cover);
        const QRgb onePass = shadedPixel(dst, shade.cover, shade.dark, color);
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((onePass >> shift) & 0xff) - int((layered >> shift) & 0xff)));
        if (glow == 255 || outline == 255 || fill == 255)
            QCOMPARE(qAlpha(onePass), 255);
        QVERIFY(qRed(onePass) <= qAlpha(onePass) && qGreen(onePass) <= qAlpha(onePass)
            && qBlue(onePass) <= qAlpha(onePass));
    }
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("channels up to %1 apart").arg(worst)));
}

void SpriteCompositorTest::turnedSpritesAsThePainterDrawsThem_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("alpha");
    QTest::newRow("upright") << 0.0 << 1.0 << 255;
    QTest::newRow("22.5 degrees") << 22.5 << 1.0 << 255;
    QTest::newRow("180 degrees, faded") << 180.0 << 1.0 << 128;
    QTest::newRow("291 degrees, grown") << 291.0 << 1.15 << 255;
    QTest::newRow("shrunk") << 0.0 << 0.4 << 255;
}

// Against the raster engine's own smooth transformed drawing: the same
// geometry and filtering, up to rounding.
void SpriteCompositorTest::turnedSpritesAsThePainterDrawsThem()
{
    QFETCH(double, angle);
    QFETCH(double, scale);
    QFETCH(int, alpha);
    std::mt19937 rng(11);
    Sprite sprite = randomSprite(rng, false);
    // Runs of colour with hard steps between them, and a clear border as
    // comment sprites have (at a sprite's own edges the engine cuts off hard).
    QImage padded(184, 54, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    QPainter(&padded).drawImage(2, 2, sprite.image.scaled(180, 50));
    sprite.image = padded;
    QTransform transform;
    transform.translate(150, 100).rotate(angle).scale(scale, scale).translate(-92, -27);

    QImage expected(300, 200, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(20, 40, 90));
    QImage actual = expected.copy();
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(transform);
        painter.setOpacity(alpha / 255.0);
        painter.drawImage(QPointF(0, 0), sprite.image);
    }
    SpriteCompositor compositor;
    compositor.begin(actual);
    compositor.addTransformed(sprite, transform, uint(alpha));
    QPainter painter(&actual);
    compositor.finish(painter);
    painter.end();

    int differing = 0;
    double total = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max(
                {std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            total += d;
            differing += d > 24 ? 1 : 0;
        }
    }
    const double mean = total / (actual.width() * actual.height());
    QVERIFY2(
        mean < 0.5 && differing < 60, qPrintable(QStringLiteral("mean %1, %2 pixels apart").arg(mean).arg(differing)));
}

void SpriteCompositorTest::turnedStormSameAsDrawingEachAlone_data()
{
    addStormColumns();
    QTest::newRow("a few") << 6 << 200 << 21u;
    QTest::newRow("storm") << 300 << 640 << 22u;
    QTest::newRow("storm, width not a multiple of 64") << 300 << 517 << 23u;
}

// Turned, scaled and faded sprites among upright ones, many on top of each
// other: the opaque samples of the turned ones hide what lies behind them,
// and the frame is the one each item drawn on its own, in order, gives.
void SpriteCompositorTest::turnedStormSameAsDrawingEachAlone()
{
    auto [items, width, rng, expected, actual] = fetchStormCase();

    std::uniform_real_distribution<double> x(-100, width + 10), y(-40, 190), angle(0, 360);
    struct Turned {
        Sprite sprite;
        QTransform transform;
        uint alpha;
    };
    std::vector<Turned> turned;
    for (int i = 0; i < items; ++i) {
        QTransform transform;
        transform.translate(x(rng), y(rng));
        if (i % 4 != 0) // every fourth upright
            transform.rotate(angle(rng));
        if (i % 5 == 0)
            transform.scale(0.4 + 0.8 * (rng() % 100) / 100.0, 0.4 + 0.8 * (rng() % 100) / 100.0);
        turned.push_back({i % 3 ? shapesSprite(rng) : randomSprite(rng, false), transform, i % 7 == 0 ? 160u : 255u});
    }
    for (const Turned& t : turned) {
        SpriteCompositor alone;
        alone.begin(expected);
        alone.addTransformed(t.sprite, t.transform, t.alpha);
        QPainter painter(&expected);
        alone.finish(painter);
    }
    SpriteCompositor compositor;
    compositor.begin(actual);
    for (const Turned& t : turned)
        compositor.addTransformed(t.sprite, t.transform, t.alpha);
    QPainter painter(&actual);
    compositor.finish(painter);
    painter.end();
    QCOMPARE(actual, expected);
}

void SpriteCompositorTest::sampledBlendSameWithAndWithoutVectors()
{
    std::mt19937 rng(12);
    const Sprite sprite = randomSprite(rng, false);
    const SampledImage source{reinterpret_cast<const QRgb*>(sprite.image.constBits()), sprite.image.width(),
        sprite.image.height(), sprite.image.bytesPerLine() / 4};
    // Lines across and beside the image, of every length up to 20 and a long one:
    // the groups of eight and the shorter last group alike.
    for (int line = 0; line < 40; ++line) {
        const float angle = float(line) * 0.37f;
        const float x = float(int(rng() % 400)) - 100.5f, y = float(int(rng() % 200)) - 50.25f;
        // From the line's start and from a later pixel, as the line is blended in pieces.
        for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 20, 301}) {
            for (int first : {0, n / 3}) {
                std::vector<QRgb> a(size_t(n) + 8, qRgb(10, 20, 30)); // with a margin that must stay untouched
                std::vector<QRgb> b = a;
                const uint alpha = line % 2 ? 255 : 200;
                blendSampled(a.data(), first, n, source, x, y, std::cos(angle), std::sin(angle), alpha);
                blendSampledPlain(b.data(), first, n, source, x, y, std::cos(angle), std::sin(angle), alpha);
                QCOMPARE(a, b);
                QVERIFY(std::all_of(a.begin(), a.begin() + first, [](QRgb p) { return p == qRgb(10, 20, 30); }));
            }
        }
    }
}

// Lines at every angle across, beside and along the edges of a sprite; every
// pixel of a 64-pixel stretch asked for, and every other one.
void SpriteCompositorTest::opaqueSamplesSameWithAndWithoutVectors()
{
    std::mt19937 rng(13);
    const Sprite sprite = shapesSprite(rng);
    const SpriteCoverage& coverage = *sprite.coverage;
    int opaqueFound = 0;
    for (int line = 0; line < 200; ++line) {
        const float angle = float(line) * 0.173f;
        const float x = float(int(rng() % uint(sprite.image.width() + 40))) - 20.5f;
        const float y = float(int(rng() % uint(sprite.image.height() + 20))) - 10.25f;
        for (int first : {-40, 0, 37}) {
            for (uint64_t pixels : {~uint64_t(0), uint64_t(0x5555555555555555)}) {
                const uint64_t a = opaqueSamples(coverage, x, y, std::cos(angle), std::sin(angle), first, pixels);
                const uint64_t b = opaqueSamplesPlain(coverage, x, y, std::cos(angle), std::sin(angle), first, pixels);
                QCOMPARE(a, b);
                QCOMPARE(a & ~pixels, uint64_t(0));
                opaqueFound += std::popcount(a);
            }
        }
    }
    QVERIFY(opaqueFound > 1000); // the lines do cross opaque parts
}

QTEST_GUILESS_MAIN(SpriteCompositorTest)
#include "test_sprite_compositor.moc"
