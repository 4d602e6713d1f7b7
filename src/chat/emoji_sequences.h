#pragma once
// Emoji sequences in comment text: a base with the emoji selector (U+FE0F),
// joined by U+200D, with a skin tone or tag characters, a flag of two regional
// indicators, a keycap. Qt picks a face for every character of a text on its
// own, and the colour emoji face holds no glyph for the selector, so without
// help the selector and a joiner after it come from a text face and the shaper
// sees the sequence in pieces: "🏳️‍🌈" shows as a white flag and a rainbow.
// Shaped with the colour face alone, each sequence becomes one picture.
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

namespace lumaflux {

struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(TextSpan, TextSpan) = default;
};

// The installed colour emoji face, or an empty name.
const QString& colourEmojiFace();

// The grapheme clusters of text that are emoji sequences the colour face has.
QList<TextSpan> emojiSequences(QStringView text);

// Formats that give each emoji sequence of text the colour face alone.
QList<QTextLayout::FormatRange> emojiSequenceFormats(QStringView text);

} // namespace lumaflux
