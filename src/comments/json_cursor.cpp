/*
 * Moves one pointer forward over the input and either builds a tree (readValue) or only checks the
 * syntax (skipValue). Both switch on the next byte and recurse through arrays and objects, with
 * nextMember and nextElement handling separators and closing brackets. The value readers expect
 * the cursor exactly on their token, so the walking code skips whitespace between tokens. A
 * failure records its reason through fail, which keeps the first one, and false is passed up
 * through the recursion with the cursor left where reading stopped.
 */
#include "comments/json_cursor.h"

#include "comments/json_number.h"
#include "comments/text_codec.h"

#include <QHash>

#include <cstring>

#include <bit>
#include <cstdint>

namespace lumaflux {

static int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends a run of UTF-8 bytes that holds no quote, backslash or control
// character. Each byte yields at most one UTF-16 unit, so the run's length
// bounds the output.
static void appendUtf8Run(std::u16string& out, const unsigned char* p, const unsigned char* end)
{
    const size_t old = out.size();
    // Room for the worst case, one unit per byte, is made first and cut back at the end.
    out.resize(old + size_t(end - p));
    char16_t* dst = out.data() + old;
    while (p < end) {
        // Lead bytes E0 and ED are left to decodeUtf8 because their second byte has tighter
        // limits: E0 could start an overlong form, ED a surrogate. E3 81 82 passes the short test
        // and gives 0x3042.
        const unsigned char c = *p;
        if (c < 0x80) {
            *dst++ = c;
            ++p;
        } else if (c >= 0xE1 && c <= 0xEC && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            // The common three-byte case (kana and kanji), which needs no range checks.
            *dst++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            // This call also moves p on, which the loop relies on to end. A code point above FFFF
            // becomes two units: 1F600 gives D83D DE00.
            const char32_t cp = decodeUtf8(p, end);
            if (cp < 0x10000) {
                *dst++ = char16_t(cp);
            } else {
                *dst++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *dst++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            }
        }
    }
    out.resize(size_t(dst - out.data()));
}

// Eight bytes at a time: true when none of them is a quote, a backslash, a
// control character or a non-ASCII byte (the bytes a string run stops at or
// must decode).
static inline bool plainAsciiWord(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    // Subtracting 1 from a zero byte sets its top bit, and ~x drops bytes whose top bit was
    // already set. The XORs below turn a matching character into such a zero byte. A borrow may
    // also mark the neighbour of a true match, which is harmless because only the presence of a
    // match counts.
    const auto hasZero = [](uint64_t x) { return (x - ones) & ~x & highs; };
    const uint64_t quote = hasZero(v ^ (ones * '"'));
    const uint64_t backslash = hasZero(v ^ (ones * '\\'));
    // Bytes below 0x20 wrap and set their top bit: 0x0A - 0x20 gives 0xEA, while 0x41 - 0x20 gives
    // 0x21.
    const uint64_t control = (v - ones * 0x20) & ~v & highs;
    return ((quote | backslash | control | v) & highs) == 0;
}

bool JsonCursor::readString(std::u16string& out)
{
    out.clear();
    if (!consume('"'))
        return fail("expected a string");
    for (;;) {
        const unsigned char* run = m_p;
        // The word test needs eight readable bytes. The byte loop after it handles the tail, finds
        // the exact stop inside a word that failed, and keeps non-ASCII bytes in the run.
        while (m_end - m_p >= 8 && plainAsciiWord(m_p))
            m_p += 8;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && *m_p >= 0x20)
            ++m_p;
        if (m_p > run)
            appendUtf8Run(out, run, m_p);
        if (m_p >= m_end)
            return fail("unterminated string");
        const unsigned char c = *m_p;
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        // A backslash escape.
        ++m_p;
        if (m_p >= m_end)
            return fail("unterminated escape");
        switch (*m_p++) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            if (m_end - m_p < 4)
                return fail("short \\u escape");
            int unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(m_p[i]);
                if (h < 0)
                    return fail("bad \\u escape");
                unit = unit << 4 | h;
            }
            m_p += 4;
            out += char16_t(unit);
            break;
        }
        default: return fail("bad escape");
        }
    }
}

// Scans ahead with q and moves m_p only when the plain form succeeds, so that readString can start
// over from the opening quote. A plain key is valid only while the input bytes are.
bool JsonCursor::readKey(JsonKey& key)
{
    // Plain printable ASCII up to the closing quote: keep a view, decode nothing.
    const unsigned char* q = m_p + 1;
    while (m_end - q >= 8 && plainAsciiWord(q))
        q += 8;
    while (q < m_end && *q >= 0x20 && *q < 0x80 && *q != '"' && *q != '\\')
        ++q;
    if (m_p < m_end && *m_p == '"' && q < m_end && *q == '"') {
        key.isPlain = true;
        key.plain = std::string_view(reinterpret_cast<const char*>(m_p + 1), size_t(q - m_p - 1));
        m_p = q + 1;
        return true;
    }
    key.isPlain = false;
    return readString(key.decoded);
}

// Accepts and refuses the same strings as readString, so skipping a value does not hide a syntax
// error that reading it would report.
bool JsonCursor::skipString()
{
    if (!consume('"'))
        return fail("expected a string");
    while (m_p < m_end) {
        const unsigned char c = *m_p;
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        if (c == '\\') {
            ++m_p;
            if (m_p >= m_end)
                break;
            // strchr also matches the terminating zero of its list, hence the separate test for a
            // zero byte after the backslash.
            const unsigned char e = *m_p++;
            if (e == 'u') {
                if (m_end - m_p < 4)
                    return fail("short \\u escape");
                for (int i = 0; i < 4; ++i) {
                    if (hexValue(m_p[i]) < 0)
                        return fail("bad \\u escape");
                }
                m_p += 4;
            } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                return fail("bad escape");
            }
            continue;
        }
        ++m_p; // any other byte; malformed UTF-8 would only become U+FFFD
    }
    return fail("unterminated string");
}

bool JsonCursor::readNumber(double& out)
{
    const unsigned char* start = m_p;
    const bool negative = consume('-');
    const unsigned char* digits = m_p;
    // A leading 0 ends the integer part: for "012" the cursor stops before the 1, and the caller
    // fails there because it expects a separator or the end.
    if (peek() == '0') {
        ++m_p;
    } else if (peek() >= '1' && peek() <= '9') {
        while (peek() >= '0' && peek() <= '9')
            ++m_p;
    } else {
        return fail("bad number");
    }
    const unsigned char* integerEnd = m_p;
    if (consume('.')) {
        if (!(peek() >= '0' && peek() <= '9'))
            return fail("bad fraction");
        while (peek() >= '0' && peek() <= '9')
            ++m_p;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++m_p;
        if (peek() == '+' || peek() == '-')
            ++m_p;
        if (!(peek() >= '0' && peek() <= '9'))
            return fail("bad exponent");
        while (peek() >= '0' && peek() <= '9')
            ++m_p;
    }
    // Whole numbers of up to 15 digits are exact as doubles: the common case.
    if (m_p == integerEnd && integerEnd - digits <= 15) {
        // Fifteen digits stay below 2^53, about 9.007e15, so neither the integer nor its double
        // loses anything. The sign is applied after the conversion so that "-0" gives a negative
        // zero, which an integer cannot hold.
        long long value = 0;
        for (const unsigned char* d = digits; d < integerEnd; ++d)
            value = value * 10 + (*d - '0');
        out = negative ? -double(value) : double(value);
        return true;
    }
    out = parseJsonNumberLiteral(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(m_p));
    return true;
}

bool JsonCursor::readLiteral(const char* word, size_t length)
{
    if (size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
        return fail("unexpected word");
    m_p += length;
    return true;
}

// Leaves the cursor on the member's value, or behind the closing brace with done set. The brace is
// accepted only before the first key or in place of a comma, so {} passes and {"a":1,} fails when
// readKey meets the brace.
bool JsonCursor::nextMember(bool first, bool& done, JsonKey& key)
{
    skipWhitespace();
    if (first && consume('}')) {
        done = true;
        return true;
    }
    if (!first) {
        if (consume('}')) {
            done = true;
            return true;
        }
        if (!consume(','))
            return fail("expected , or }");
        skipWhitespace();
    }
    done = false;
    if (!readKey(key))
        return false;
    skipWhitespace();
    if (!consume(':'))
        return fail("expected :");
    skipWhitespace();
    return true;
}

// In [1,] the bracket after the comma is left for the value reader, which refuses it as a bad
// number.
bool JsonCursor::nextElement(bool first, bool& done, unsigned char closing)
{
    skipWhitespace();
    if (first && consume(closing)) {
        done = true;
        return true;
    }
    if (!first) {
        if (consume(closing)) {
            done = true;
            return true;
        }
        if (!consume(','))
            return fail("expected , or ]");
        skipWhitespace();
    }
    done = false;
    return true;
}

bool JsonCursor::readValue(JsonValue& out, int depth)
{
    // Depth counts the enclosing containers: a value inside 4096 of them is still read, one level
    // deeper is refused.
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    switch (peek()) {
    case '"': {
        std::u16string text;
        if (!readString(text))
            return false;
        out = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
        return true;
    }
    case '{': {
        ++m_p;
        JsonObject object;
        QHash<QString, qsizetype> index; // only filled for large objects
        JsonKey key;
        bool done = false;
        for (bool first = true;; first = false) {
            if (!nextMember(first, done, key))
                return false;
            if (done)
                break;
            JsonValue value;
            if (!readValue(value, depth + 1))
                return false;
            QString name = key.toQString();
            if (object.size() < 16) {
                setMember(object, std::move(name), std::move(value));
                continue;
            }
            // Small objects are searched linearly; from 16 members on, the index keeps lookups
            // cheap. It is built once and never becomes empty again, so isEmpty tells whether it
            // exists. On both paths a repeated key keeps its first position and takes the last
            // value: {"a":1,"b":2,"a":3} gives a = 3, then b = 2.
            if (index.isEmpty()) {
                for (qsizetype i = 0; i < qsizetype(object.size()); ++i)
                    index.insert(object[size_t(i)].first, i);
            }
            const auto found = index.constFind(name);
            if (found != index.cend()) {
                object[size_t(*found)].second = std::move(value);
            } else {
                // The name is copied into the index before it is moved away, and the size before
                // the append is the new member's position.
                index.insert(name, qsizetype(object.size()));
                object.emplace_back(std::move(name), std::move(value));
            }
        }
        out = JsonValue(std::move(object));
        return true;
    }
    case '[': {
        ++m_p;
        JsonArray array;
        bool done = false;
        for (bool first = true;; first = false) {
            if (!nextElement(first, done))
                return false;
            if (done)
                break;
            JsonValue value;
            if (!readValue(value, depth + 1))
                return false;
            array.push_back(std::move(value));
        }
        out = JsonValue(std::move(array));
        return true;
    }
    // out is set before the word is checked, so its content means nothing when false is returned.
    case 't': out = true; return readLiteral("true", 4);
    case 'f': out = false; return readLiteral("false", 5);
    case 'n': out = nullptr; return readLiteral("null", 4);
    default: {
        double number = 0;
        if (!readNumber(number))
            return false;
        out = number;
        return true;
    }
    }
}

// Follows readValue without storing anything. The object walk is written out here so that keys go
// through skipString instead of being decoded into a JsonKey.
bool JsonCursor::skipValue(int depth)
{
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    switch (peek()) {
    case '"': return skipString();
    case '{': {
        ++m_p;
        bool done = false;
        for (bool first = true;; first = false) {
            skipWhitespace();
            if (consume('}'))
                return true;
            if (!first && !consume(','))
                return fail("expected , or }");
            skipWhitespace();
            if (!skipString())
                return false;
            skipWhitespace();
            if (!consume(':'))
                return fail("expected :");
            skipWhitespace();
            if (!skipValue(depth + 1))
                return false;
            (void)done;
        }
    }
    case '[': {
        ++m_p;
        bool done = false;
        for (bool first = true;; first = false) {
            if (!nextElement(first, done))
                return false;
            if (done)
                return true;
            if (!skipValue(depth + 1))
                return false;
        }
    }
    case 't': return readLiteral("true", 4);
    case 'f': return readLiteral("false", 5);
    case 'n': return readLiteral("null", 4);
    default: {
        double ignored = 0;
        return readNumber(ignored);
    }
    }
}

} // namespace lumaflux
