/*
 * Reads one value and accepts it only when nothing but whitespace follows; on failure the cursor's
 * position becomes the error offset.
 */
#include "comments/json_reader.h"

#include "comments/json_cursor.h"

namespace lumaflux {

std::optional<JsonValue> parseJson(QByteArrayView utf8, JsonError* error)
{
    JsonCursor cursor(utf8.data(), utf8.data() + utf8.size());
    JsonValue value;
    cursor.skipWhitespace();
    bool ok = cursor.readValue(value);
    if (ok) {
        cursor.skipWhitespace();
        // fail returns false, so "1 2" is refused here with offset 2.
        ok = cursor.atEnd() || cursor.fail("text after the value");
    }
    if (ok)
        return value;
    if (error)
        *error = {QString::fromLatin1(cursor.error()), cursor.offset()};
    return std::nullopt;
}

} // namespace lumaflux
