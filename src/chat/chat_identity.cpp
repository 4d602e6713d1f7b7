/*
 * Plain functions of their arguments with no shared state. hashStr feeds both avatarColor and the
 * seed in generateChatName, so a change to it alters colours and made-up names alike.
 * formatChatName takes its text from chatDisplayName, shortens it and adds the "@". Except for
 * normalizeChatUserId itself, nothing here normalizes: "nvc:abc" and "abc" hash differently unless
 * the caller normalizes first.
 */
#include "chat/chat_identity.h"

#include "comments/text_clusters.h"

namespace lumaflux {

QString normalizeChatUserId(QStringView raw)
{
    if (raw.isEmpty())
        return QStringLiteral("user");
    constexpr QStringView prefix = u"nvc:";
    // The size test keeps a bare "nvc:" whole; "NVC:12" gives "12" and "nvc:nvc:1" gives "nvc:1".
    if (raw.startsWith(prefix, Qt::CaseInsensitive) && raw.size() > prefix.size())
        return raw.mid(prefix.size()).toString();
    return raw.toString();
}

uint32_t hashStr(QStringView text)
{
    uint32_t h = 2166136261u;
    for (const QChar unit : text) {
        h ^= unit.unicode();
        h *= 16777619u; // unsigned arithmetic wraps modulo 2^32
    }
    return h;
}

AvatarColor avatarColor(QStringView id)
{
    const uint32_t h = hashStr(id);
    // Taking the remainder while the value is unsigned keeps it from going negative: hue 0 to 359,
    // saturation 45 to 69, lightness 36 to 47.
    return {int(h % 360), int(45 + (h >> 9) % 25), int(36 + (h >> 17) % 12)};
}

static bool isAvatarCharacter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
        || (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF);
}

QString avatarLetter(QStringView text)
{
    for (const QChar unit : text) {
        char16_t u = unit.unicode();
        if (!isAvatarCharacter(u))
            continue;
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        return QString(QChar(u));
    }
    return QStringLiteral("?");
}

uint32_t Mulberry32::nextBits()
{
    m_state += 0x6D2B79F5u;
    uint32_t t = m_state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return t ^ (t >> 14);
}

QString generateChatName(QStringView uid)
{
    Mulberry32 random(hashStr(uid));
    // The top three bits, 0 to 7, give a length of 1 to 8. This draw must stay ahead of the
    // character draws, or existing ids get other names.
    const int length = 1 + int(random.nextBits() >> 29);
    QString name;
    name.reserve(length);
    // The upper half of the 64-bit product scales a draw to 0 to 35: 0x80000000 gives 18, the
    // letter "s".
    for (int i = 0; i < length; ++i)
        name += kNameChars[qsizetype((uint64_t(random.nextBits()) * 36) >> 32)];
    return name;
}

QString chatDisplayName(QStringView uid, bool idAsName)
{
    return idAsName ? uid.toString() : generateChatName(uid);
}

QString formatChatName(QStringView uid, bool idAsName)
{
    QString name = chatDisplayName(uid, idAsName);
    if (name.size() > kChatNameMaxUnits) {
        // The cut steps back to the start of an emoji or a letter with marks
        // it would split; a first character longer than the limit stays whole.
        qsizetype cut = clusterStartBefore(name, kChatNameMaxUnits);
        if (cut == 0)
            cut = clusterEndFrom(name, kChatNameMaxUnits);
        // A cut at the very end removes nothing, so no "…" is added.
        if (cut < name.size()) {
            name.truncate(cut);
            name += u'…';
        }
    }
    return u'@' + name;
}

} // namespace lumaflux
