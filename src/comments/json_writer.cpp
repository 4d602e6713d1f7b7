/*
 * Turns a JsonValue tree, or a series of direct calls, into JSON text appended to a byte array.
 * The indented form goes through JsonWriter, where keys, values and opening brackets first pass
 * beforeValue(), which decides on comma, line break and indentation from the depth, the
 * pending-key flag and the first-in-container flag. Begin and end calls must pair up for that
 * state to hold. The compact form is a plain recursion without such state. Both take object
 * members from membersInWritingOrder(), so they list keys alike.
 */
#include "comments/json_writer.h"

#include "comments/json_number.h"
#include "comments/text_codec.h"

#include <algorithm>
#include <cstring>

namespace lumaflux {

void JsonWriter::newline()
{
    char* dst = growBy(m_out, 1 + qsizetype(m_depth) * 4);
    *dst = '\n';
    std::memset(dst + 1, ' ', size_t(m_depth) * 4);
}

// A value right after its key stays on the key's line, since key() has already placed the comma
// and the break. At depth 0 nothing is added, so the text has no leading line break. Otherwise a
// comma parts the value from an earlier sibling, and it starts a line of its own.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_depth == 0)
        return;
    if (!m_firstInContainer)
        m_out += ',';
    m_firstInContainer = false;
    newline();
}

void JsonWriter::beginObject()
{
    // Must run before the depth and the flag change: the bracket is still an item of the parent
    // and needs the parent's comma and indentation.
    beforeValue();
    m_out += '{';
    ++m_depth;
    m_firstInContainer = true;
}

void JsonWriter::endObject()
{
    // The depth drops first, so that the closing bracket lines up with the line that opened the
    // object.
    --m_depth;
    if (!m_firstInContainer)
        newline();
    m_out += '}';
    // The parent now holds at least this object, so its next item needs a comma. This is why one
    // flag serves all levels without a stack.
    m_firstInContainer = false;
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    ++m_depth;
    m_firstInContainer = true;
}

void JsonWriter::endArray()
{
    --m_depth;
    if (!m_firstInContainer)
        newline();
    m_out += ']';
    m_firstInContainer = false;
}

void JsonWriter::emptyArray()
{
    beforeValue();
    m_out += "[]";
}

void JsonWriter::emptyObject()
{
    beforeValue();
    m_out += "{}";
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    appendJsonString(m_out, name);
    m_out += ": ";
    m_afterKey = true;
}

// The name is copied without escaping, so it must hold no quote, backslash, control or non-ASCII
// character.
void JsonWriter::key(const char* asciiName)
{
    beforeValue();
    m_out += '"';
    m_out += asciiName;
    m_out += "\": ";
    m_afterKey = true;
}

void JsonWriter::null()
{
    beforeValue();
    m_out += "null";
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::number(double value)
{
    beforeValue();
    appendJsonNumber(m_out, value);
}

void JsonWriter::text(QStringView value)
{
    beforeValue();
    appendJsonString(m_out, value);
}

void JsonWriter::textAscii(const char* value)
{
    beforeValue();
    m_out += '"';
    m_out += value;
    m_out += '"';
}

// ECMAScript lists the array-index keys of an object first, in numeric order,
// then the other keys in the order they were added.
static bool isArrayIndex(const QString& key, quint32& index)
{
    // An index has one spelling: "0" counts, "01" does not. Ten digits are enough for the largest
    // index, and they cannot overflow the 64-bit sum below.
    if (key.isEmpty() || key.size() > 10 || (key.size() > 1 && key[0] == u'0'))
        return false;
    quint64 value = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + quint64(c.unicode() - '0');
    }
    // 4294967294 is the last index; 4294967295 is the greatest array length and counts as a name.
    if (value >= 0xFFFFFFFFull)
        return false;
    index = quint32(value);
    return true;
}

// Keys added as b, 10, 2, 01 come out as 2, 10, b, 01. The result points into the object, which
// must stay alive and unchanged while the list is used.
static std::vector<const JsonMember*> membersInWritingOrder(const JsonObject& object)
{
    std::vector<std::pair<quint32, const JsonMember*>> indexed;
    std::vector<const JsonMember*> named;
    for (const auto& member : object) {
        quint32 index = 0;
        if (isArrayIndex(member.first, index))
            indexed.emplace_back(index, &member);
        else
            named.push_back(&member);
    }
    std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const JsonMember*> ordered;
    ordered.reserve(object.size());
    for (const auto& entry : indexed)
        ordered.push_back(entry.second);
    ordered.insert(ordered.end(), named.begin(), named.end());
    return ordered;
}

void JsonWriter::value(const JsonValue& v)
{
    switch (v.kind()) {
    case JsonValue::Kind::Null: null(); break;
    case JsonValue::Kind::Bool: boolean(v.toBool()); break;
    case JsonValue::Kind::Number: number(v.toNumber()); break;
    case JsonValue::Kind::Text: text(v.toText()); break;
    case JsonValue::Kind::Array:
        if (v.toArray().empty()) {
            emptyArray();
            break;
        }
        beginArray();
        for (const auto& element : v.toArray())
            value(element);
        endArray();
        break;
    case JsonValue::Kind::Object:
        if (v.toObject().empty()) {
            emptyObject();
            break;
        }
        beginObject();
        for (const JsonMember* member : membersInWritingOrder(v.toObject())) {
            key(member->first);
            value(member->second);
        }
        endObject();
        break;
    }
}

QByteArray writeJson(const JsonValue& value)
{
    QByteArray out;
    JsonWriter writer(out);
    writer.value(value);
    return out;
}

static void writeCompact(QByteArray& out, const JsonValue& v)
{
    switch (v.kind()) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += v.toBool() ? "true" : "false"; break;
    case JsonValue::Kind::Number: appendJsonNumber(out, v.toNumber()); break;
    case JsonValue::Kind::Text: appendJsonString(out, v.toText()); break;
    case JsonValue::Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto& element : v.toArray()) {
            if (!first)
                out += ',';
            first = false;
            writeCompact(out, element);
        }
        out += ']';
        break;
    }
    case JsonValue::Kind::Object: {
        out += '{';
        bool first = true;
        for (const JsonMember* member : membersInWritingOrder(v.toObject())) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, member->first);
            out += ':';
            writeCompact(out, member->second);
        }
        out += '}';
        break;
    }
    }
}

QByteArray writeCompactJson(const JsonValue& value)
{
    QByteArray out;
    writeCompact(out, value);
    return out;
}

} // namespace lumaflux
