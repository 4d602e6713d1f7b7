#pragma once
// A JSON value with ECMAScript semantics: texts are UTF-16 and may hold lone
// surrogates, numbers are doubles, objects keep their member order.
#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace lumaflux {

class JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonMember = std::pair<QString, JsonValue>;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, Text, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) { }
    JsonValue(bool b) : m_value(b) { }
    JsonValue(double d) : m_value(d) { }
    JsonValue(int i) : m_value(double(i)) { }
    JsonValue(QString s) : m_value(std::move(s)) { }
    JsonValue(const char* s) : m_value(QString::fromUtf8(s)) { }
    JsonValue(JsonArray a) : m_value(std::make_shared<const JsonArray>(std::move(a))) { }
    JsonValue(JsonObject o) : m_value(std::make_shared<const JsonObject>(std::move(o))) { }

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    bool toBool() const { return std::get<bool>(m_value); }
    double toNumber() const { return std::get<double>(m_value); }
    const QString& toText() const { return std::get<QString>(m_value); }
    const JsonArray& toArray() const { return *std::get<ArrayPtr>(m_value); }
    const JsonObject& toObject() const { return *std::get<ObjectPtr>(m_value); }

    // The member of an object by key, or nullptr (also when this is no object).
    const JsonValue* member(QStringView key) const;

    // Deep equality; numbers compare as doubles (so 0 == -0).
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    using ArrayPtr = std::shared_ptr<const JsonArray>;
    using ObjectPtr = std::shared_ptr<const JsonObject>;
    std::variant<std::monostate, bool, double, QString, ArrayPtr, ObjectPtr> m_value;
};

// Adds a member the way a JSON text's duplicate keys behave: a repeated key keeps
// the position of its first occurrence and takes the later value.
void setMember(JsonObject& object, QString key, JsonValue value);

} // namespace lumaflux
