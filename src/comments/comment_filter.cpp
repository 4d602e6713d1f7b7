/*
 * Decides which comments the viewer's lists hide and marks them so. A CommentFilter is built once
 * from the lists, with hidden words folded, ids and command words put in hash sets and patterns
 * joined into one expression. FoldedBodies keeps the bodies folded the same way, and applyFilter
 * runs over the records, in several threads when there are many, and sets each hidden flag.
 * FoldedBodies must be updated for the same records before applyFilter, as it is read by record
 * index.
 */
#include "comments/comment_filter.h"

#include "comments/search_text.h"

#include <algorithm>
#include <future>
#include <thread>

namespace lumaflux {

QString foldForFilter(QStringView text)
{
    // Compatibility composition makes the width forms one (ＡＢＣ, ｶﾞ, ①); only
    // texts that may hold such a form pay for it.
    const bool mayHaveWidthForms = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2000; });
    if (!mayHaveWidthForms)
        return lowerCaseForSearch(text);
    // Width forms are resolved before lower-casing, so that Ａ becomes A and then a.
    return lowerCaseForSearch(text.toString().normalized(QString::NormalizationForm_KC));
}

namespace {

// Gives the standard hash sets a view of a Qt text without copying it; the text has to outlive the
// view.
std::u16string_view view(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

QStringList withoutEmpty(const QStringList& list)
{
    QStringList kept;
    for (const QString& entry : list)
        if (!entry.isEmpty())
            kept << entry;
    return kept;
}

} // namespace

// Empty entries have to go: every body contains the empty word, and an empty id would match
// comments without a user id.
CommentFilter::CommentFilter(const FilterLists& lists)
    : m_userIds(withoutEmpty(lists.userIds)), m_commands(withoutEmpty(lists.commands))
{
    for (const QString& word : lists.words)
        if (!word.isEmpty())
            m_words << foldForFilter(word);
    // The sets hold views into m_userIds and m_commands, so neither list may change once these
    // loops have run.
    for (const QString& id : std::as_const(m_userIds))
        m_userIdSet.insert(view(id));
    for (const QString& word : std::as_const(m_commands))
        m_commandSet.insert(view(word));

    // The valid patterns become one expression of alternatives: one match a comment.
    QStringList valid;
    for (int i = 0; i < lists.patterns.size(); ++i) {
        const QString& pattern = lists.patterns[i];
        if (pattern.isEmpty())
            continue;
        // Each pattern is compiled alone first, so a broken one is reported and does not spoil the
        // joined expression. With the patterns "", "(" and "a", the error gets index 1, its place
        // in the viewer's list, and only "a" is kept.
        const QRegularExpression alone(pattern);
        if (!alone.isValid()) {
            m_errors.push_back({i, alone.errorString()});
            continue;
        }
        // The group keeps a pattern's own alternatives together: a|b and c become (?:a|b)|(?:c).
        valid << QStringLiteral("(?:%1)").arg(pattern);
    }
    if (!valid.isEmpty()) {
        m_pattern = QRegularExpression(valid.join(u'|'), QRegularExpression::UseUnicodePropertiesOption);
        // Compiles the expression now rather than at the first match.
        m_pattern.optimize();
        m_hasPattern = m_pattern.isValid();
    }
}

bool CommentFilter::hides(const Comment& c, QStringView foldedBody) const
{
    // The hash lookups come first and the regular expression, the dearest test, last.
    if (!m_userIdSet.empty() && m_userIdSet.count(view(c.userId)))
        return true;
    if (!m_commandSet.empty())
        for (const CommentValue& word : c.commands)
            if (word.isText() && m_commandSet.count(view(word.textView())))
                return true;
    for (const QString& word : m_words)
        if (foldedBody.contains(word))
            return true;
    // Patterns see the body as it was written, not folded, so case counts unless the pattern
    // itself says otherwise.
    return m_hasPattern && m_pattern.match(c.body).hasMatch();
}

void FoldedBodies::update(std::span<const Comment> comments, quint64 commentsVersion)
{
    if (commentsVersion == m_version && m_ends.size() == comments.size())
        return;
    m_version = commentsVersion;
    m_text.clear();
    m_ends.clear();
    m_ends.reserve(comments.size());
    for (const Comment& c : comments) {
        m_text += foldForFilter(c.body);
        // Only the ends are stored: the folded bodies "ab", "" and "c" give the text "abc" and the
        // ends 2, 2 and 3, and at(1) is then the empty stretch from 2 to 2.
        m_ends.push_back(m_text.size());
    }
}

QStringView FoldedBodies::at(size_t index) const
{
    const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
    return QStringView(m_text).mid(begin, m_ends[index] - begin);
}

size_t applyFilter(const CommentFilter& filter, std::span<Comment> comments, const FoldedBodies* folded)
{
    const bool withWords = filter.needsFoldedBodies() && folded;
    auto mark = [&](size_t begin, size_t end) {
        size_t hidden = 0;
        for (size_t i = begin; i < end; ++i) {
            Comment& c = comments[i];
            // An empty filter still passes over the records, to clear the flags an earlier filter
            // set.
            c.hidden = !filter.isEmpty() && filter.hides(c, withWords ? folded->at(i) : QStringView());
            hidden += c.hidden;
        }
        return hidden;
    };
    // A long store is marked in parts on every core: an edit of the lists shows
    // at the next frame.
    constexpr size_t kPartSize = 16384;
    // One part for each begun 16384 records, but no more than there are cores;
    // hardware_concurrency may return 0, hence the 1. 40,000 records on 8 cores make 3 parts with
    // a step of 13,334.
    const size_t parts = std::min<size_t>(
        std::max(1u, std::thread::hardware_concurrency()), (comments.size() + kPartSize - 1) / kPartSize);
    if (filter.isEmpty() || parts <= 1)
        return mark(0, comments.size());
    std::vector<std::future<size_t>> others;
    const size_t step = (comments.size() + parts - 1) / parts;
    // The parts do not overlap, so each thread writes the flags of its own records only. This
    // thread marks the first part itself.
    for (size_t part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, mark, part * step, std::min(comments.size(), (part + 1) * step)));
    size_t hidden = mark(0, step);
    for (auto& other : others)
        hidden += other.get();
    return hidden;
}

} // namespace lumaflux
