/*
 * Converts loosely typed comment values to and from JSON, and gives them display text, equality
 * and a hash. Texts and trees go into a text pool on the way in, while simple kinds are held
 * directly. Equality and hashing both work on content, so values can serve as hash keys.
 */
#include "comments/comment_value.h"

#include "comments/json_number.h"
#include "comments/json_writer.h"
#include "comments/text_pool.h"

#include <QHash>

namespace lumaflux {

CommentValue CommentValue::fromJson(const JsonValue& value, TextPool& pool)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null: return CommentValue();
    case JsonValue::Kind::Bool: return boolean(value.toBool());
    case JsonValue::Kind::Number: return number(value.toNumber());
    case JsonValue::Kind::Text: return text(pool.addText(value.toText()));
    // Arrays and objects are kept whole, so toJson() can give the same structure back.
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object: return tree(pool.addTree(value));
    }
    return CommentValue();
}

JsonValue CommentValue::toJson() const
{
    switch (m_kind) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return m_bool;
    case Kind::Number: return m_number;
    case Kind::Text: return textView().toString();
    case Kind::Tree: return *m_tree;
    }
    return nullptr;
}

QString CommentValue::toDisplayText() const
{
    switch (m_kind) {
    case Kind::Null: return QString();
    case Kind::Bool: return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number: return QString::fromStdString(jsNumberText(m_number));
    case Kind::Text: return textView().toString();
    case Kind::Tree: return QString::fromUtf8(writeCompactJson(*m_tree));
    }
    return QString();
}

QString commentIdKey(const CommentValue& id)
{
    // The prefix keeps kinds apart: the number 5 gives "n5" and the text "5" gives "t5". Other
    // kinds share "o", so null gives just "o".
    const QChar kind = id.isText() ? u't' : id.isNumber() ? u'n' : u'o';
    return kind + id.toDisplayText();
}

bool operator==(const CommentValue& a, const CommentValue& b)
{
    // No conversion between kinds: the number 1 equals neither the text "1" nor true.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case CommentValue::Kind::Null: return true;
    case CommentValue::Kind::Bool: return a.m_bool == b.m_bool;
    case CommentValue::Kind::Number: return a.m_number == b.m_number; // 0 and -0 are one key
    case CommentValue::Kind::Text: return a.textView() == b.textView();
    // Compares the trees themselves, not their addresses, so separately stored copies can be
    // equal.
    case CommentValue::Kind::Tree: return *a.m_tree == *b.m_tree;
    }
    return false;
}

size_t qHash(const CommentValue& value, size_t seed)
{
    switch (value.kind()) {
    case CommentValue::Kind::Number: {
        // Folds -0 into 0, since operator== treats them as equal and equal keys must hash alike.
        const double number = value.toNumber() == 0 ? 0.0 : value.toNumber();
        return qHashMulti(seed, 1, number);
    }
    case CommentValue::Kind::Text: return qHashMulti(seed, 2, value.textView());
    case CommentValue::Kind::Bool: return qHashMulti(seed, 3, value.toBool());
    // Hashes the written JSON, which costs a full serialisation per call; the address would differ
    // between equal trees.
    case CommentValue::Kind::Tree: return qHashMulti(seed, 4, writeCompactJson(*value.treeValue()));
    case CommentValue::Kind::Null: break;
    }
    return qHashMulti(seed, 0);
}

} // namespace lumaflux
