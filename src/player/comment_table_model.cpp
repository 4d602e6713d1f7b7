/*
 * Filters the comment store by the search text and exposes the first matches as list rows.
 * renderTable() does the work: it refreshes the lower-cased copies, collects the matching store
 * indices, resets the rows and hands the full match list back to the store. Rows hold indices, not
 * records, so data() reads the store live through commentAt(), and renderTable() has to run again
 * after the store's contents change.
 */
#include "player/comment_table_model.h"

#include "comments/comment_rules.h"
#include "comments/search_text.h"

namespace lumaflux {

CommentTableModel::CommentTableModel(CommentStore& store, QObject* parent) : QAbstractListModel(parent), m_store(store)
{
}

int CommentTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const Comment* CommentTableModel::commentAt(int row) const
{
    // The last test covers a store that has shrunk since the rows were built: a stale index yields
    // nullptr instead of reading past the end.
    if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)] >= m_store.size())
        return nullptr;
    return &m_store.comments()[m_rows[size_t(row)]];
}

// The white space a page collapses: space, tab, line feed, form feed and
// carriage return. Ideographic (U+3000) and no-break spaces are characters.
static bool isCollapsibleSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

QString cellText(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isCollapsibleSpace(c)) {
            // A space is only remembered here and written before the next visible character, so
            // leading and trailing runs vanish: "  a \n b " becomes "a b".
            pendingSpace = !folded.isEmpty();
            continue;
        }
        if (pendingSpace)
            folded += u' ';
        pendingSpace = false;
        folded += c;
    }
    return folded;
}

QVariant CommentTableModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which gives nullptr and so an empty value.
    const Comment* comment = commentAt(index.row());
    if (!comment)
        return {};
    switch (role) {
    case TimeTextRole: return formatTime(comment->vposMs);
    case BodyRole: return cellText(comment->body);
    case CommandsRole: {
        QStringList words;
        for (const CommentValue& word : comment->commands)
            words << (word.isText() ? word.textView().toString() : word.toDisplayText());
        return cellText(words.join(u' '));
    }
    case UserIdRole: return cellText(comment->userId);
    case VposMsRole: return comment->vposMs;
    case HiddenRole: return comment->hidden;
    default: return {};
    }
}

QHash<int, QByteArray> CommentTableModel::roleNames() const
{
    return {{TimeTextRole, "timeText"}, {BodyRole, "body"}, {CommandsRole, "commands"}, {UserIdRole, "userId"},
        {VposMsRole, "vposMs"}, {HiddenRole, "hidden"}};
}

void CommentTableModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    renderTable();
}

void CommentTableModel::refreshLoweredTexts()
{
    // Typing in the search field leaves the store's version alone, so only the needle is lowered
    // again, not every comment.
    if (m_loweredVersion == m_store.commentsVersion() && m_loweredBodies.size() == m_store.size())
        return;
    const auto comments = m_store.comments();
    m_loweredBodies.resize(comments.size());
    m_loweredUserIds.resize(comments.size());
    for (size_t i = 0; i < comments.size(); ++i) {
        m_loweredBodies[i] = lowerCaseForSearch(comments[i].body);
        m_loweredUserIds[i] = lowerCaseForSearch(comments[i].userId);
    }
    m_loweredVersion = m_store.commentsVersion();
}

void CommentTableModel::renderTable()
{
    // Must come before the loop, which indexes the lowered texts by store position and relies on
    // them being as long as the store.
    refreshLoweredTexts();
    const QString needle = lowerCaseForSearch(m_searchText); // not trimmed
    std::vector<size_t> filtered;
    for (size_t i = 0; i < m_store.size(); ++i) {
        // An empty needle is contained in every string, so an empty search lists all records.
        if (m_loweredBodies[i].contains(needle) || m_loweredUserIds[i].contains(needle))
            filtered.push_back(i);
    }

    beginResetModel();
    // Only the rows are capped: with 1000 matches the table shows 300, while visibleCount and the
    // store's filtered list cover all 1000.
    m_rows.assign(filtered.begin(), filtered.begin() + std::min<size_t>(filtered.size(), kMaxRows));
    endResetModel();

    m_totalCount = int(m_store.size());
    m_visibleCount = int(filtered.size());
    // Counted over the whole store, so it does not change with the search text.
    m_hiddenCount = int(
        std::count_if(m_store.comments().begin(), m_store.comments().end(), [](const Comment& c) { return c.hidden; }));
    // Moves the list away, so the rows and the visible count have to be taken from it first.
    m_store.setFilteredComments(std::move(filtered));
    emit countsChanged();
}

} // namespace lumaflux
