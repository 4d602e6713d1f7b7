#pragma once
// Who posted a chat line, derived from the user id alone: the id normalized,
// hashed (32-bit FNV-1a over UTF-16 code units), a colour and a letter for the
// avatar, and a stable made-up name from a small seeded generator.
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lumaflux {

// The 36 characters of made-up names.
inline constexpr QStringView kNameChars = u"abcdefghijklmnopqrstuvwxyz0123456789";
// Display names longer than this many code units are cut and get "…".
inline constexpr int kChatNameMaxUnits = 16;

// An avatar fill as hue (degrees), saturation and lightness (percent).
struct AvatarColor {
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    friend bool operator==(AvatarColor, AvatarColor) = default;
};

// "user" for an empty id; one leading "nvc:" (any case) removed unless
// nothing would remain.
QString normalizeChatUserId(QStringView raw);

uint32_t hashStr(QStringView text);

AvatarColor avatarColor(QStringView id);

// The first ASCII letter or digit, kana or CJK ideograph, with a to z
// upper-cased; "?" when there is none.
QString avatarLetter(QStringView text);

// The mulberry32 generator: each call gives the next unsigned 32-bit value;
// divided by 2^32 it is the generator's number in [0, 1).
class Mulberry32 {
public:
    explicit Mulberry32(uint32_t seed) : m_state(seed) { }
    uint32_t nextBits();
    double next() { return nextBits() / 4294967296.0; }

private:
    uint32_t m_state;
};

// A made-up name of 1 to 8 characters, the same for the same id every time.
QString generateChatName(QStringView uid);

// The id itself when ids are shown as names, else its made-up name.
QString chatDisplayName(QStringView uid, bool idAsName);

// "@" and the display name, cut after 16 code units with "…" appended; the cut
// never splits an emoji sequence or a letter from its marks.
QString formatChatName(QStringView uid, bool idAsName);

} // namespace lumaflux
