#include "emoji_sequences.h"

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

} // namespace

const QString& colourEmojiFace()
{
    static const QString face = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji", "Twemoji"})
            if (installed.contains(QLatin1String(name)))
                return QString::fromLatin1(name);
        return QString();
    }();
    return face;
}

QList<TextSpan> emojiSequences(QStringView text)
{
    QList<TextSpan> found;
    // Kana, kanji and Latin letters never start one: most texts need no more.
    const bool mayHold = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isSurrogate() || c.unicode() == 0xfe0f || c.unicode() == 0x20e3 || c.unicode() == 0x200d;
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
        if (isEmojiSequence(chars) && std::all_of(chars.cbegin(), chars.cend(), inFace))
            found.append({start, end - start});
    }
    return found;
}

QList<QTextLayout::FormatRange> emojiSequenceFormats(QStringView text)
{
    QList<QTextLayout::FormatRange> formats;
    const QList<TextSpan> spans = emojiSequences(text);
    if (spans.isEmpty())
        return formats;
    QTextCharFormat colour;
    colour.setFontFamilies(QStringList{colourEmojiFace()});
    // The selector and the joiners must not fall back to another face.
    colour.setFontStyleStrategy(QFont::NoFontMerging);
    for (const TextSpan& span : spans)
        formats.append({int(span.start), int(span.length), colour});
    return formats;
}

} // namespace lumaflux
