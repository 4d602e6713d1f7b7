#pragma once
// Emoji sequences in comment text: a base with the emoji selector (U+FE0F),
// joined by U+200D, with a skin tone or tag characters, a flag of two regional
// indicators, a keycap. Qt picks a face for every character of a text on its
// own, and the colour emoji face holds no glyph for the selector, so without
// help the selector and a joiner after it come from a text face and the shaper
// sees the sequence in pieces: "🏳️‍🌈" shows as a white flag and a rainbow.
// Shaped with the colour face alone, each sequence becomes one picture.
#include "emoji/colour_emoji_face.h"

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

// The grapheme clusters of text that are emoji sequences the colour face has.
QList<TextSpan> emojiSequences(QStringView text);

// Formats that draw each emoji of text from the colour face alone (sequences
// whole), at the size browsers draw emoji beside letters of pixelSize.
QList<QTextLayout::FormatRange> colourEmojiFormats(QStringView text, int pixelSize);

} // namespace lumaflux
