#include "text_codec.h"

namespace lumaflux {

char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;

    int needed = 0;
    char32_t cp = 0;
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
    units.reserve(size / 2 + 1);
    qsizetype i = 2; // after the byte-order mark
    for (; i + 1 < size; i += 2)
        units += bigEndian ? char16_t(data[i] << 8 | data[i + 1]) : char16_t(data[i + 1] << 8 | data[i]);
    if (i < size)
        units += u'\uFFFD'; // a lone trailing byte

    std::string out;
    out.reserve(units.size() * 3);
    appendUtf8(out, QStringView(units.data(), qsizetype(units.size())), LoneSurrogate::Replace);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray fileBytesAsUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE"))
        return utf16ToUtf8(bytes, false);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16ToUtf8(bytes, true);
    return bytes;
}

static void appendCodePoint(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

static const char kHex[] = "0123456789abcdef";

static void appendUnicodeEscape(std::string& out, char16_t unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

void appendUtf8(std::string& out, QStringView text, LoneSurrogate mode)
{
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        const char16_t unit = *p++;
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            appendCodePoint(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (*p++ - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (mode == LoneSurrogate::JsonEscape)
                appendUnicodeEscape(out, unit);
            else
                appendCodePoint(out, 0xFFFD);
        } else {
            appendCodePoint(out, unit);
        }
    }
}

void appendJsonString(std::string& out, QStringView text)
{
    out += '"';
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        // Copy the run that needs no escaping in one go.
        const char16_t* run = p;
        while (p < end && *p >= 0x20 && *p != '"' && *p != '\\' && (*p < 0xD800 || *p > 0xDFFF))
            ++p;
        if (p > run)
            appendUtf8(out, QStringView(run, p - run));
        if (p >= end)
            break;
        const char16_t unit = *p;
        switch (unit) {
        case '"': out += "\\\""; ++p; break;
        case '\\': out += "\\\\"; ++p; break;
        case '\b': out += "\\b"; ++p; break;
        case '\f': out += "\\f"; ++p; break;
        case '\n': out += "\\n"; ++p; break;
        case '\r': out += "\\r"; ++p; break;
        case '\t': out += "\\t"; ++p; break;
        default:
            if (unit < 0x20) {
                appendUnicodeEscape(out, unit);
                ++p;
            } else if (unit <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                appendUtf8(out, QStringView(p, 2));
                p += 2;
            } else {
                appendUnicodeEscape(out, unit); // unpaired surrogate
                ++p;
            }
        }
    }
    out += '"';
}

} // namespace lumaflux
