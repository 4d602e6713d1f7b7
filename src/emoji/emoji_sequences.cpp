#include "emoji/emoji_sequences.h"

#include "emoji/text_default_emoji.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <algorithm>

namespace lumaflux {

namespace {

// Symbols and pictographs that can start an emoji sequence.
bool isPictographic(char32_t u)
{
    return (u >= 0x1f000 && u <= 0x1faff) || (u >= 0x2000 && u <= 0x2bff) || u == 0xa9 || u == 0xae || u == 0x3030
        || u == 0x303d || u == 0x3297 || u == 0x3299;
}

bool isRegionalIndicator(char32_t u)
{
    return u >= 0x1f1e6 && u <= 0x1f1ff;
}

bool isKeycapBase(char32_t u)
{
    return (u >= u'0' && u <= u'9') || u == u'#' || u == u'*';
}

bool isSequenceMark(char32_t u)
{
    return u == 0xfe0f || u == 0x200d || (u >= 0x1f3fb && u <= 0x1f3ff) || (u >= 0xe0020 && u <= 0xe007f);
}

bool isEmojiSequence(const QList<uint>& chars)
{
    if (chars.size() < 2 || chars.contains(0xfe0e)) // the text selector asks for a text face
        return false;
    const char32_t first = chars.first();
    if (isKeycapBase(first))
        return chars.contains(0x20e3);
    if (isRegionalIndicator(first))
        return isRegionalIndicator(chars[1]);
    if (!isPictographic(first))
        return false;
    for (qsizetype i = 1; i < chars.size(); ++i)
        if (isSequenceMark(chars[i]))
            return true;
    return false;
}

const QRawFont& colourFaceGlyphs()
{
    static const QRawFont raw = [] {
        QFont font(colourEmojiFace());
        font.setPixelSize(16);
        return colourEmojiFace().isEmpty() ? QRawFont() : QRawFont::fromFont(font);
    }();
    return raw;
}

// The clusters of text drawn from the colour face: its sequences, and with
// singlesToo the single characters that are emoji by default ("😀", "✨").
QList<TextSpan> findEmoji(QStringView text, bool singlesToo)
{
    QList<TextSpan> found;
    // Kana, kanji and Latin letters are never emoji: most texts need no more.
    const bool mayHold = std::any_of(text.begin(), text.end(), [singlesToo](QChar c) {
        return c.isSurrogate() || c.unicode() == 0xfe0f || c.unicode() == 0x20e3 || c.unicode() == 0x200d
            || (singlesToo && isPictographic(c.unicode()));
    });
    const QRawFont& face = colourFaceGlyphs();
    if (!mayHold || !face.isValid())
        return found;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype start = 0, end = clusters.toNextBoundary(); end > 0; start = end, end = clusters.toNextBoundary()) {
        // Drawn from the colour face alone, a character it lacks would show
        // as a box: such a sequence keeps the usual faces.
        const QList<uint> chars = text.mid(start, end - start).toUcs4();
        const auto inFace = [&face](uint u) { return u == 0xfe0f || face.supportsCharacter(u); };
        const bool single = singlesToo && chars.size() == 1 && isPictographic(chars.front())
            && !isTextDefaultEmoji(chars.front());
        if ((single || isEmojiSequence(chars)) && std::all_of(chars.cbegin(), chars.cend(), inFace))
            found.append({start, end - start});
    }
    return found;
}

} // namespace

QList<TextSpan> emojiSequences(QStringView text)
{
    return findEmoji(text, false);
}

QList<QTextLayout::FormatRange> colourEmojiFormats(QStringView text, int pixelSize)
{
    QList<QTextLayout::FormatRange> formats;
    const QList<TextSpan> spans = findEmoji(text, true);
    if (spans.isEmpty())
        return formats;
    QTextCharFormat colour;
    colour.setFontFamilies(QStringList{colourEmojiFace()});
    // The selector and the joiners must not fall back to another face.
    colour.setFontStyleStrategy(QFont::NoFontMerging);
    if (pixelSize > 0)
        colour.setProperty(QTextFormat::FontPixelSize, colourFacePixelSize(colourEmojiFace(), pixelSize));
    for (const TextSpan& span : spans)
        formats.append({int(span.start), int(span.length), colour});
    return formats;
}

} // namespace lumaflux
