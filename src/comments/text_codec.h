#pragma once
// Byte and text conversions of comment files: UTF-8 decoding with U+FFFD for
// malformed sequences (one per maximal bad subpart, as browsers decode), the
// byte-order-mark rule, and UTF-16 to UTF-8 writing.
#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <string>

namespace lumaflux {

// Decodes one UTF-8 sequence at p (p < end) and advances p. A malformed
// sequence yields U+FFFD and consumes only its maximal subpart.
char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end);

// The file's bytes as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16LE or
// UTF-16BE mark selects that encoding (unpaired surrogates become U+FFFD).
// Other bytes pass unchanged; malformed UTF-8 is replaced later, while reading.
QByteArray fileBytesAsUtf8(const QByteArray& bytes);

enum class LoneSurrogate { Replace, JsonEscape };

// Appends text as UTF-8; an unpaired surrogate is written as U+FFFD or as a
// JSON \u escape.
void appendUtf8(QByteArray& out, QStringView text, LoneSurrogate mode = LoneSurrogate::Replace);

// Appends text as a JSON string literal, quotes included, escaped as
// ECMAScript JSON.stringify does.
void appendJsonString(QByteArray& out, QStringView text);

// Makes room for count more bytes at the end of out and returns where they
// start; shrink back with out.resize() once the real length is known.
inline char* growBy(QByteArray& out, qsizetype count)
{
    const qsizetype size = out.size();
    if (out.capacity() < size + count)
        out.reserve(std::max(size + count, out.capacity() * 2));
    out.resize(size + count); // QByteArray leaves the new bytes uninitialised
    return out.data() + size;
}

inline void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace lumaflux
