#include "comment_id_set.h"

#include <cmath>

namespace lumaflux {

double CommentIdSet::numberKey(double number)
{
    return number == 0 ? 0.0 : number;
}

bool CommentIdSet::contains(const CommentId& id) const
{
    if (id.isText())
        return m_texts.find(id.textView()) != m_texts.end();
    if (id.isNumber())
        return std::isnan(id.toNumber()) ? m_hasNaN : m_numbers.count(numberKey(id.toNumber())) != 0;
    return m_others.contains(commentIdKey(id));
}

bool CommentIdSet::insert(const CommentId& id)
{
    if (id.isText()) {
        if (contains(id))
            return false;
        m_texts.insert(id.textView().toString());
        return true;
    }
    if (id.isNumber()) {
        if (std::isnan(id.toNumber())) {
            const bool added = !m_hasNaN;
            m_hasNaN = true;
            return added;
        }
        return m_numbers.insert(numberKey(id.toNumber())).second;
    }
    const QString key = commentIdKey(id);
    if (m_others.contains(key))
        return false;
    m_others.insert(key);
    return true;
}

void CommentIdSet::clear()
{
    m_texts.clear();
    m_numbers.clear();
    m_hasNaN = false;
    m_others.clear();
}

} // namespace lumaflux
