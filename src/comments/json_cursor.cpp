#include "json_cursor.h"

#include "json_number.h"
#include "text_codec.h"

#include <QHash>

#include <cstring>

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

bool JsonCursor::readString(std::u16string& out)
{
    out.clear();
    if (!consume('"'))
        return fail("expected a string");
    for (;;) {
        // Plain ASCII runs first: the common case.
        const unsigned char* run = m_p;
        while (m_p < m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (m_p > run) {
            const size_t old = out.size();
            out.resize(old + size_t(m_p - run));
            char16_t* dst = out.data() + old;
            for (const unsigned char* s = run; s < m_p; ++s)
                *dst++ = *s;
        }
        if (m_p >= m_end)
            return fail("unterminated string");
        const unsigned char c = *m_p;
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c < 0x20)
            return fail("control character in string");
        if (c >= 0x80) {
            appendUtf16(out, decodeUtf8(m_p, m_end));
            continue;
        }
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
        default:
            return fail("bad escape");
        }
    }
}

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
    consume('-');
    if (peek() == '0') {
        ++m_p;
    } else if (peek() >= '1' && peek() <= '9') {
        while (peek() >= '0' && peek() <= '9')
            ++m_p;
    } else {
        return fail("bad number");
    }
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

bool JsonCursor::nextMember(bool first, bool& done, std::u16string& key)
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
    if (!readString(key))
        return false;
    skipWhitespace();
    if (!consume(':'))
        return fail("expected :");
    skipWhitespace();
    return true;
}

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
        std::u16string key;
        bool done = false;
        for (bool first = true;; first = false) {
            if (!nextMember(first, done, key))
                return false;
            if (done)
                break;
            JsonValue value;
            if (!readValue(value, depth + 1))
                return false;
            QString name(reinterpret_cast<const QChar*>(key.data()), qsizetype(key.size()));
            if (object.size() < 16) {
                setMember(object, std::move(name), std::move(value));
                continue;
            }
            if (index.isEmpty()) {
                for (qsizetype i = 0; i < qsizetype(object.size()); ++i)
                    index.insert(object[size_t(i)].first, i);
            }
            const auto found = index.constFind(name);
            if (found != index.cend()) {
                object[size_t(*found)].second = std::move(value);
            } else {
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
    case 't':
        out = true;
        return readLiteral("true", 4);
    case 'f':
        out = false;
        return readLiteral("false", 5);
    case 'n':
        out = nullptr;
        return readLiteral("null", 4);
    default: {
        double number = 0;
        if (!readNumber(number))
            return false;
        out = number;
        return true;
    }
    }
}

bool JsonCursor::skipValue(int depth)
{
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    switch (peek()) {
    case '"':
        return skipString();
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
    case 't':
        return readLiteral("true", 4);
    case 'f':
        return readLiteral("false", 5);
    case 'n':
        return readLiteral("null", 4);
    default: {
        double ignored = 0;
        return readNumber(ignored);
    }
    }
}

} // namespace lumaflux
