/*
 * Converts between UTF-8 and UTF-16 and writes JSON string literals. fileBytesAsUtf8() brings file
 * content to UTF-8 by its byte-order mark, and decodeUtf8() reads UTF-8 one code point at a time.
 * Both writers, appendUtf8() and appendJsonString(), share the loop in writeUtf8() and differ in
 * ASCII escaping and in the treatment of lone surrogates.
 */
#include "comments/text_codec.h"

namespace lumaflux {

// Needs p < end on entry, as the lead byte is read unchecked. At least one byte is consumed on
// each call, so a caller's loop always advances. E2 82 AC gives U+20AC; E2 82 41 gives U+FFFD and
// leaves p at 41, which is then read as A.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;

    int needed = 0;
    char32_t cp = 0;
    // Bounds for the first continuation byte only. The narrower ones set below shut out overlong
    // forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4) before any bits are combined.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            lower = 0xA0;
        if (lead == 0xED)
            upper = 0x9F;
        needed = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            lower = 0x90;
        if (lead == 0xF4)
            upper = 0x8F;
        needed = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFD;
    }

    for (int i = 0; i < needed; ++i) {
        if (p >= end || *p < lower || *p > upper)
            return 0xFFFD; // the offending byte is read again as a new sequence
        cp = (cp << 6) | (*p++ & 0x3F);
        lower = 0x80;
        upper = 0xBF;
    }
    return cp;
}

static QByteArray utf16ToUtf8(const QByteArray& bytes, bool bigEndian)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    std::u16string units;
    units.reserve(size_t(size / 2 + 1));
    qsizetype i = 2; // after the byte-order mark
    for (; i + 1 < size; i += 2)
        units += bigEndian ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i + 1] << 8 | data[i]);
    // The bytes FF FE 41 00 42 thus give A followed by U+FFFD, so a cut file still shows that
    // something was there.
    if (i < size)
        units += u'\uFFFD'; // a lone trailing byte

    QByteArray out;
    appendUtf8(out, QStringView(units.data(), qsizetype(units.size())), LoneSurrogate::Replace);
    return out;
}

QByteArray fileBytesAsUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE"))
        return utf16ToUtf8(bytes, false);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16ToUtf8(bytes, true);
    // Without a mark the bytes pass through unchanged and unchecked, so they may still hold
    // invalid UTF-8.
    return bytes;
}

// Writes one code point as UTF-8 at dst and returns the end.
static inline char* putCodePoint(char* dst, char32_t cp)
{
    if (cp < 0x80) {
        *dst++ = char(cp);
    } else if (cp < 0x800) {
        *dst++ = char(0xC0 | (cp >> 6));
        *dst++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *dst++ = char(0xE0 | (cp >> 12));
        *dst++ = char(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = char(0x80 | (cp & 0x3F));
    } else {
        *dst++ = char(0xF0 | (cp >> 18));
        *dst++ = char(0x80 | ((cp >> 12) & 0x3F));
        *dst++ = char(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = char(0x80 | (cp & 0x3F));
    }
    return dst;
}

static const char kHex[] = "0123456789abcdef";

static inline char* putUnicodeEscape(char* dst, char16_t unit)
{
    *dst++ = '\\';
    *dst++ = 'u';
    *dst++ = kHex[(unit >> 12) & 0xF];
    *dst++ = kHex[(unit >> 8) & 0xF];
    *dst++ = kHex[(unit >> 4) & 0xF];
    *dst++ = kHex[unit & 0xF];
    return dst;
}

enum class Escaping { None, Json };

// The one UTF-16 to UTF-8 loop behind both writers. Each code unit takes at
// most 6 bytes (a \u escape), so room for 6 per unit is reserved up front.
template <Escaping escaping>
static void writeUtf8(QByteArray& out, QStringView text, LoneSurrogate mode)
{
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    char* dst = growBy(out, text.size() * 6);
    while (p < end) {
        const char16_t unit = *p++;
        if (unit < 0x80) {
            if constexpr (escaping == Escaping::Json) {
                if (unit < 0x20 || unit == '"' || unit == '\\') {
                    *dst++ = '\\';
                    switch (unit) {
                    case '"': *dst++ = '"'; break;
                    case '\\': *dst++ = '\\'; break;
                    case '\b': *dst++ = 'b'; break;
                    case '\f': *dst++ = 'f'; break;
                    case '\n': *dst++ = 'n'; break;
                    case '\r': *dst++ = 'r'; break;
                    case '\t': *dst++ = 't'; break;
                    default: dst = putUnicodeEscape(dst - 1, unit); break;
                    }
                    continue;
                }
            }
            *dst++ = char(unit);
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            dst = putCodePoint(dst, unit);
        } else if (unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The pair's second unit is
            // consumed here as well.
            dst = putCodePoint(dst, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (*p++ - 0xDC00));
        } else if (mode == LoneSurrogate::JsonEscape) {
            // Written as an escape, the lone surrogate keeps its value while the output stays
            // valid UTF-8.
            dst = putUnicodeEscape(dst, unit);
        } else {
            dst = putCodePoint(dst, 0xFFFD);
        }
    }
    // Cuts off the unused part of the reserved room; the length counts from the start of the
    // array, so earlier content stays.
    out.resize(dst - out.constData());
}

void appendUtf8(QByteArray& out, QStringView text, LoneSurrogate mode)
{
    writeUtf8<Escaping::None>(out, text, mode);
}

void appendJsonString(QByteArray& out, QStringView text)
{
    out.append('"');
    writeUtf8<Escaping::Json>(out, text, LoneSurrogate::JsonEscape);
    out.append('"');
}

} // namespace lumaflux
