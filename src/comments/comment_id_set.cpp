#include "comments/comment_id_set.h"

#include <QVarLengthArray>

namespace lumaflux {

namespace {

// Calls use with the id's key as commentIdKey gives it (kind, then text);
// a text id's key is put together on the stack.
template <typename Use>
auto withKey(const CommentValue& id, Use&& use)
{
    if (id.isText()) {
        const QStringView text = id.textView();
        QVarLengthArray<char16_t, 64> key;
        key.reserve(text.size() + 1);
        key.append(u't');
        key.append(text.utf16(), text.size());
        return use(QStringView(key.constData(), key.size()));
    }
    const QString key = commentIdKey(id);
    return use(QStringView(key));
}

} // namespace

bool CommentIdSet::contains(const CommentValue& id) const
{
    return withKey(id, [this](QStringView key) { return m_keys.contains(key); });
}

bool CommentIdSet::insert(const CommentValue& id)
{
    return withKey(id, [this](QStringView key) {
        if (m_keys.contains(key))
            return false;
        if (!m_pool)
            m_pool = std::make_unique<TextPool>();
        m_keys.insert(m_pool->addText(key));
        return true;
    });
}

void CommentIdSet::clear()
{
    m_keys = {};
    m_pool.reset();
}

size_t CommentIdSet::bytesReserved() const
{
    return (m_pool ? m_pool->bytesReserved() : 0) + size_t(m_keys.capacity()) * (sizeof(QStringView) + 1);
}

} // namespace lumaflux
