#pragma once
// Reads a whole JSON text (RFC 8259) with ECMAScript JSON.parse semantics:
// any value at the top level, doubles with overflow to infinity, the last of
// duplicate keys wins, lone surrogates kept.
#include "comments/json_value.h"

#include <QByteArrayView>

#include <optional>

namespace lumaflux {

struct JsonError {
    QString reason;
    qsizetype offset = 0; // byte offset into the UTF-8 text
};

// Reads UTF-8 bytes (malformed sequences inside strings become U+FFFD).
std::optional<JsonValue> parseJson(QByteArrayView utf8, JsonError* error = nullptr);

} // namespace lumaflux
