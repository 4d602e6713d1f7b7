/*
 * Looks up, compares and sets members of JSON trees, searching objects linearly by key and keeping
 * their members in insertion order.
 */
#include "comments/json_value.h"

namespace lumaflux {

// The pointer leads into this value's own object, so changing that object can invalidate it.
const JsonValue* JsonValue::member(QStringView key) const
{
    if (!isObject())
        return nullptr;
    for (const auto& [name, value] : toObject()) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

bool operator==(const JsonValue& a, const JsonValue& b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JsonValue::Kind::Null: return true;
    case JsonValue::Kind::Bool: return a.toBool() == b.toBool();
    // Compared as doubles: 0 equals -0, and NaN differs from itself.
    case JsonValue::Kind::Number: return a.toNumber() == b.toNumber();
    case JsonValue::Kind::Text: return a.toText() == b.toText();
    case JsonValue::Kind::Array: return a.toArray() == b.toArray();
    case JsonValue::Kind::Object: return a.toObject() == b.toObject();
    }
    return false;
}

// An existing key keeps its position and only its value is replaced, so keys stay unique.
void setMember(JsonObject& object, QString key, JsonValue value)
{
    for (auto& member : object) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    object.emplace_back(std::move(key), std::move(value));
}

} // namespace lumaflux
