#include "render/glyph_strip.h"

#include "render/look_painter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <list>

namespace lumaflux {

namespace {

// Code units shaped together. Qt lays out a line of this length in well
// under a millisecond; at ten thousand units it takes twenty times as long a unit.
constexpr qsizetype kChunkUnits = 512;
// How far back from a chunk's end a space is looked for.
constexpr qsizetype kSpaceSearch = 64;
// The farthest a mitred join reaches from the outline, in pen widths (see outlinePen).
constexpr double kMiterReach = 10;
// Glyph outlines kept per strip; past these (a text of thousands of different
// glyphs) they are fetched from the face each time.
constexpr size_t kKeptOutlines = 4096;

// Where the chunk starting at `start` ends: at most kChunkUnits later, after a
// space if one is near, else at a grapheme boundary; inside one cluster only
// when the cluster alone is longer than a chunk (thousands of combining marks).
qsizetype chunkEnd(QTextBoundaryFinder& finder, const QString& text, qsizetype start)
{
    const qsizetype limit = start + kChunkUnits;
    if (limit >= text.size())
        return text.size();
    finder.setPosition(limit);
    const qsizetype end = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    if (end <= start) {
        const bool pair = text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate();
        return pair && limit - 1 > start ? limit - 1 : limit;
    }
    for (qsizetype i = end - 1; i > start && i >= end - kSpaceSearch; --i) {
        if (text[i] != u' ')
            continue;
        finder.setPosition(i + 1);
        if (finder.isAtBoundary())
            return i + 1;
        break;
    }
    return end;
}

qsizetype sharedStart(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    return std::mismatch(a.constBegin(), a.constBegin() + n, b.constBegin()).first - a.constBegin();
}

// Closed intervals: a glyph box without width still meets what touches it.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

quint64 shapeKey(int face, quint32 index)
{
    return (quint64(quint32(face)) << 32) | index;
}

} // namespace

GlyphStrip::GlyphStrip(const QFont& font, const QString& text, const GlyphStrip* earlier) : m_font(font), m_text(text)
{
    m_colour.font = font;
    qsizetype start = 0;
    double pen = 0;
    if (earlier && earlier->m_font == font) {
        // A chunk's end was chosen from the units up to kChunkUnits past its
        // start: it is the same here while all of those are shared.
        const qsizetype shared = sharedStart(earlier->m_text, text);
        m_faces = earlier->m_faces;
        m_faceHashes = earlier->m_faceHashes;
        {
            const QMutexLocker lock(&earlier->m_shapesMutex);
            m_shapes = earlier->m_shapes;
        }
        m_keptOutlines = earlier->m_keptOutlines;
        m_colour.font = earlier->m_colour.font;
        for (const Chunk& chunk : earlier->m_chunks) {
            if (chunk.textStart + kChunkUnits >= shared || chunk.textEnd >= shared)
                break;
            m_chunks.push_back(chunk);
            start = chunk.textEnd;
            pen = chunk.penEnd;
        }
        if (!m_chunks.empty()) {
            const Chunk& last = m_chunks.back();
            m_glyphs.assign(earlier->m_glyphs.begin(), earlier->m_glyphs.begin() + qsizetype(last.glyphEnd));
            m_colour.glyphs.assign(
                earlier->m_colour.glyphs.begin(), earlier->m_colour.glyphs.begin() + qsizetype(last.colourEnd));
            m_colourBoxes.assign(
                earlier->m_colourBoxes.begin(), earlier->m_colourBoxes.begin() + qsizetype(last.colourEnd));
        }
        if (m_colour.empty())
            m_colour.font = font;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    while (start < m_text.size()) {
        const qsizetype end = chunkEnd(finder, m_text, start);
        layOutChunk(start, end, pen);
        pen = m_chunks.back().penEnd;
        start = end;
    }
    for (const Chunk& chunk : m_chunks)
        m_bounds |= chunk.box;
}

int GlyphStrip::faceIndex(const QRawFont& face)
{
    for (size_t i = 0; i < m_faces.size(); ++i)
        if (m_faces[i] == face)
            return int(i);
    m_faces.push_back(face);
    m_faceHashes.push_back(qHashMulti(qHash(m_font.key()), face.familyName(), face.styleName(), face.pixelSize(),
        int(face.weight()), int(face.style())));
    return int(m_faces.size() - 1);
}

void GlyphStrip::layOutChunk(qsizetype start, qsizetype end, double pen)
{
    const PlacedText placed = placeText(m_font, m_text.mid(start, end - start), QPointF(pen, 0));
    Chunk chunk{start, end};
    for (const PlacedGlyph& placedGlyph : placed.outlined) {
        const int face = faceIndex(placedGlyph.face);
        const quint64 key = shapeKey(face, placedGlyph.index);
        auto it = m_shapes.find(key);
        if (it == m_shapes.end()) {
            const QPainterPath outline = placedGlyph.face.pathForGlyph(placedGlyph.index);
            Shape shape{outline.isEmpty() ? QRectF() : outline.boundingRect(), {}, {}};
            if (m_keptOutlines < kKeptOutlines && !outline.isEmpty()) {
                shape.outline = outline;
                ++m_keptOutlines;
            }
            it = m_shapes.insert(key, std::move(shape));
        }
        if (it->fill.isNull()) // a space: nothing to outline
            continue;
        m_glyphs.push_back(Glyph{placedGlyph.origin.x(), placedGlyph.origin.y(), placedGlyph.index, face});
        chunk.box |= it->fill.translated(placedGlyph.origin);
    }
    if (!placed.colour.empty()) {
        if (m_colour.empty())
            m_colour.font = placed.colour.font;
        const QFontMetricsF metrics(m_colour.font);
        for (const ColourGlyph& glyph : placed.colour.glyphs) {
            const QRectF box(glyph.origin.x(), glyph.origin.y() - metrics.ascent(),
                clusterAdvance(m_colour.font, glyph.text), metrics.ascent() + metrics.descent());
            m_colour.glyphs.push_back(glyph);
            m_colourBoxes.push_back(box);
            chunk.box |= box;
        }
    }
    chunk.glyphEnd = m_glyphs.size();
    chunk.colourEnd = m_colour.glyphs.size();
    chunk.penEnd = pen + placed.width;
    m_chunks.push_back(chunk);
}

QPainterPath GlyphStrip::outline(const Glyph& glyph) const
{
    {
        const QMutexLocker lock(&m_shapesMutex);
        const Shape& shape = m_shapes[shapeKey(glyph.face, glyph.index)];
        if (!shape.outline.isEmpty())
            return shape.outline;
    }
    return m_faces[size_t(glyph.face)].pathForGlyph(glyph.index);
}

QRectF GlyphStrip::strokeBox(const Glyph& glyph, double penWidth) const
{
    {
        const QMutexLocker lock(&m_shapesMutex);
        const Shape& shape = m_shapes[shapeKey(glyph.face, glyph.index)];
        if (penWidth <= 0)
            return shape.fill;
        for (const auto& [width, box] : shape.strokes)
            if (width == penWidth)
                return box;
    }
    const QRectF box = QPainterPathStroker(outlinePen(Qt::black, penWidth)).createStroke(outline(glyph)).boundingRect();
    const QMutexLocker lock(&m_shapesMutex);
    Shape& shape = m_shapes[shapeKey(glyph.face, glyph.index)];
    shape.strokes.emplace_back(penWidth, box | shape.fill);
    return shape.strokes.back().second;
}

template <typename Visit>
void GlyphStrip::forEachWithin(const QRectF& area, double penWidth, Visit&& visit) const
{
    // Chunks are skipped by their boxes grown by the farthest a pen reaches.
    const double reach = std::max(0.0, penWidth) * kMiterReach + 1;
    size_t glyphFrom = 0, colourFrom = 0;
    for (const Chunk& chunk : m_chunks) {
        if (meets(chunk.box.adjusted(-reach, -reach, reach, reach), area)) {
            for (size_t i = glyphFrom; i < chunk.glyphEnd; ++i) {
                const Glyph& glyph = m_glyphs[i];
                if (meets(strokeBox(glyph, penWidth).translated(glyph.x, glyph.y), area))
                    visit(&glyph, nullptr);
            }
            for (size_t i = colourFrom; i < chunk.colourEnd; ++i)
                if (meets(m_colourBoxes[i], area))
                    visit(nullptr, &m_colour.glyphs[i]);
        }
        glyphFrom = chunk.glyphEnd;
        colourFrom = chunk.colourEnd;
    }
}

QPainterPath GlyphStrip::pathWithin(const QRectF& area, double penWidth) const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // as textPath fills
    forEachWithin(area, penWidth, [&](const Glyph* glyph, const ColourGlyph*) {
        if (glyph)
            path.addPath(outline(*glyph).translated(glyph->x, glyph->y));
    });
    return path;
}

ColourGlyphs GlyphStrip::colourWithin(const QRectF& area) const
{
    ColourGlyphs found{m_colour.font, {}};
    if (m_colour.empty())
        return found;
    forEachWithin(area, 0, [&](const Glyph*, const ColourGlyph* colour) {
        if (colour)
            found.glyphs.push_back(*colour);
    });
    return found;
}

size_t GlyphStrip::hashWithin(const QRectF& area, double penWidth) const
{
    size_t hash = qHash(m_font.key());
    forEachWithin(area, penWidth, [&](const Glyph* glyph, const ColourGlyph* colour) {
        if (glyph)
            hash = qHashMulti(hash, m_faceHashes[size_t(glyph->face)], glyph->index, glyph->x, glyph->y);
        else
            hash = qHashMulti(hash, colour->text, colour->origin.x(), colour->origin.y());
    });
    return hash;
}

namespace {

struct RecentStrips {
    QMutex mutex;
    std::list<std::shared_ptr<const GlyphStrip>> strips; // the latest first
};

// Made once and never destroyed. Strips hold faces, so they go while the application, and
// its fonts, still are; a static list would be destroyed at exit before an application
// that is itself a static (as in a fuzzer) runs this clearing.
RecentStrips& recentStrips()
{
    static RecentStrips* const recent = [] {
        auto* made = new RecentStrips;
        qAddPostRoutine([] {
            RecentStrips& r = recentStrips();
            const QMutexLocker lock(&r.mutex);
            r.strips.clear();
        });
        return made;
    }();
    return *recent;
}

} // namespace

std::shared_ptr<const GlyphStrip> glyphStrip(const QFont& font, const QString& text)
{
    // Up to this many strips, and past the first no more glyphs than this in all.
    constexpr size_t kKeptStrips = 16;
    constexpr size_t kKeptGlyphs = size_t(1) << 20;
    RecentStrips& r = recentStrips();
    std::list<std::shared_ptr<const GlyphStrip>>& recent = r.strips;
    const QMutexLocker lock(&r.mutex);
    const GlyphStrip* earlier = nullptr;
    qsizetype longestShared = 0;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if ((*it)->font() != font)
            continue;
        if ((*it)->text() == text) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
        const qsizetype shared = sharedStart((*it)->text(), text);
        if (shared > longestShared) {
            longestShared = shared;
            earlier = it->get();
        }
    }
    recent.push_front(std::make_shared<const GlyphStrip>(font, text, longestShared > kChunkUnits ? earlier : nullptr));
    size_t glyphs = 0, kept = 0;
    for (auto it = recent.begin(); it != recent.end();) {
        glyphs += (*it)->glyphCount();
        ++kept;
        if (kept > 1 && (kept > kKeptStrips || glyphs > kKeptGlyphs))
            it = recent.erase(it);
        else
            ++it;
    }
    return recent.front();
}

} // namespace lumaflux
