#pragma once
// A JSON value carried by a comment record (its id, "no", "postedAt" and the
// elements of its command list), kept in the JSON kind it came in so that the
// export writes it back unchanged. Texts and trees live in the store's pool.
#include "comments/json_value.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace lumaflux {

class TextPool;

class CommentValue {
public:
    enum class Kind : uint8_t { Null, Bool, Number, Text, Tree };

    CommentValue() : m_number(0) { }
    static CommentValue number(double value)
    {
        CommentValue v;
        v.m_kind = Kind::Number;
        v.m_number = value;
        return v;
    }
    static CommentValue boolean(bool value)
    {
        CommentValue v;
        v.m_kind = Kind::Bool;
        v.m_bool = value;
        return v;
    }
    // The text must stay alive as long as the value: pool text or a literal.
    static CommentValue text(QStringView pooled)
    {
        CommentValue v;
        v.m_kind = Kind::Text;
        v.m_length = uint32_t(pooled.size());
        v.m_text = pooled.utf16();
        return v;
    }
    static CommentValue tree(const JsonValue* pooled)
    {
        CommentValue v;
        v.m_kind = Kind::Tree;
        v.m_tree = pooled;
        return v;
    }
    // Stores any JSON value, putting its text or tree into the pool.
    static CommentValue fromJson(const JsonValue& value, TextPool& pool);

    Kind kind() const { return m_kind; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isNumber() const { return m_kind == Kind::Number; }
    double toNumber() const { return m_kind == Kind::Number ? m_number : 0; }
    bool toBool() const { return m_kind == Kind::Bool && m_bool; }
    QStringView textView() const
    {
        return m_kind == Kind::Text ? QStringView(m_text, qsizetype(m_length)) : QStringView();
    }
    const JsonValue* treeValue() const { return m_kind == Kind::Tree ? m_tree : nullptr; }

    JsonValue toJson() const;
    // The value as a text: texts as they are, numbers in their shortest
    // decimal form, true/false, null as the empty text, trees as compact JSON.
    QString toDisplayText() const;

    // Ids compare by kind and value: the number 5 and the text "5" differ.
    friend bool operator==(const CommentValue& a, const CommentValue& b);

private:
    Kind m_kind = Kind::Null;
    uint32_t m_length = 0;
    union {
        double m_number;
        bool m_bool;
        const char16_t* m_text;
        const JsonValue* m_tree;
    };
};

size_t qHash(const CommentValue& value, size_t seed = 0);

// An id as an owned set key, kind and value together, so that the number 5
// and the text "5" are different keys. Unlike the value it outlives the store.
QString commentIdKey(const CommentValue& id);

} // namespace lumaflux
