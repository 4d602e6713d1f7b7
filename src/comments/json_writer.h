#pragma once
// Writes JSON text byte for byte as ECMAScript JSON.stringify(value, null, 4):
// 4-space indentation, [] and {} for empty containers, "key": value, LF line
// breaks, no final line break, UTF-8 without a byte-order mark.
#include "comments/json_value.h"

#include <QByteArray>

namespace lumaflux {

class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out) : m_out(out) { }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the member's key, followed by its value.
    void key(QStringView name);
    void key(const char* asciiName);

    void null();
    void boolean(bool value);
    void number(double value); // non-finite values are written null
    void text(QStringView value);
    void textAscii(const char* value);
    void value(const JsonValue& value);

    // An empty container is written as [] or {} when nothing was added.
    void emptyArray();
    void emptyObject();

private:
    void beforeValue();
    void newline();

    QByteArray& m_out;
    int m_depth = 0;
    bool m_afterKey = false;
    bool m_firstInContainer = true;
};

QByteArray writeJson(const JsonValue& value);

// Compact JSON (no white space), used where a value must fit on one line.
QByteArray writeCompactJson(const JsonValue& value);

} // namespace lumaflux
