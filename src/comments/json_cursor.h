#pragma once
// The JSON lexer and parser over UTF-8 bytes shared by the generic reader and
// the comment-file reader. Strings are decoded to UTF-16 with ECMAScript
// semantics: \u escapes may leave lone surrogates, malformed UTF-8 inside a
// string becomes U+FFFD, and any non-ASCII byte outside a string is an error.
#include "comments/json_value.h"

#include <string>
#include <string_view>

namespace lumaflux {

// An object key as read: plain ASCII keys are views into the input (no copy);
// keys with escapes or other characters are decoded.
struct JsonKey {
    bool isPlain = true;
    std::string_view plain;
    std::u16string decoded;

    bool operator==(std::string_view ascii) const
    {
        if (isPlain)
            return plain == ascii;
        if (decoded.size() != ascii.size())
            return false;
        for (size_t i = 0; i < ascii.size(); ++i) {
            if (decoded[i] != char16_t(static_cast<unsigned char>(ascii[i])))
                return false;
        }
        return true;
    }
    QString toQString() const
    {
        return isPlain ? QString::fromLatin1(plain.data(), qsizetype(plain.size()))
                       : QString(reinterpret_cast<const QChar*>(decoded.data()), qsizetype(decoded.size()));
    }
};

class JsonCursor {
public:
    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int kMaxDepth = 4096;

    JsonCursor(const char* begin, const char* end)
        : m_p(reinterpret_cast<const unsigned char*>(begin)), m_begin(m_p),
          m_end(reinterpret_cast<const unsigned char*>(end))
    {
    }

    void skipWhitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool atEnd() const { return m_p >= m_end; }
    // The next byte, or 0 at the end (never a valid JSON byte outside strings).
    unsigned char peek() const { return m_p < m_end ? *m_p : 0; }
    bool consume(unsigned char c)
    {
        if (peek() != c)
            return false;
        ++m_p;
        return true;
    }

    // Reads a string literal into out (cleared first); the cursor is on its quote.
    bool readString(std::u16string& out);
    bool readNumber(double& out);
    bool readLiteral(const char* word, size_t length);

    // Reads any value into a tree.
    bool readValue(JsonValue& out, int depth = 0);
    // Checks and passes over any value without keeping it.
    bool skipValue(int depth = 0);

    // Object and array walking: call after '{' or '[' was consumed.
    // Returns false on a syntax error; sets done when the closing bracket came.
    bool nextMember(bool first, bool& done, JsonKey& key);
    bool nextElement(bool first, bool& done, unsigned char closing = ']');

    bool fail(const char* reason)
    {
        if (!m_error)
            m_error = reason;
        return false;
    }
    const char* error() const { return m_error ? m_error : "unexpected input"; }
    qsizetype offset() const { return qsizetype(m_p - m_begin); }

private:
    bool skipString();
    bool readKey(JsonKey& key);

    const unsigned char* m_p;
    const unsigned char* m_begin;
    const unsigned char* m_end;
    const char* m_error = nullptr;
};

} // namespace lumaflux
