#pragma once
// The viewer's NG filters: comments whose body holds a hidden word or matches a
// hidden pattern, or whose user id or command words are hidden, do not reach
// the picture, the chat or the read-out. The table still lists them, marked.
#include "comments/comment.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumaflux {

// What the viewer lists, one entry a line in the settings.
struct FilterLists {
    QStringList words;    // substrings, compared with case and width folded
    QStringList patterns; // regular expressions (Perl-like, as QRegularExpression reads them)
    QStringList userIds;  // compared exactly
    QStringList commands; // command words, compared exactly ("shita", "red", ...)

    bool isEmpty() const { return words.isEmpty() && patterns.isEmpty() && userIds.isEmpty() && commands.isEmpty(); }
    friend bool operator==(const FilterLists&, const FilterLists&) = default;
};

// A pattern that does not compile: which one, and why, for the settings to show.
struct PatternError {
    int index = 0; // in FilterLists::patterns
    QString message;
};

// How a text compares for the hidden words: lower-cased as the search does, and
// full- and half-width forms made one (ＡＢＣ is abc, ｶﾞ is ガ).
QString foldForFilter(QStringView text);

class CommentFilter {
public:
    CommentFilter() = default;
    // Empty entries are dropped; a pattern that does not compile is left out and
    // reported by patternErrors().
    explicit CommentFilter(const FilterLists& lists);
    // The sets below view the lists' texts: moved, never copied.
    CommentFilter(CommentFilter&&) = default;
    CommentFilter& operator=(CommentFilter&&) = default;

    bool isEmpty() const { return m_words.isEmpty() && !m_hasPattern && m_userIdSet.empty() && m_commandSet.empty(); }
    const std::vector<PatternError>& patternErrors() const { return m_errors; }

    // foldedBody is foldForFilter(c.body), which callers fold once per comment.
    bool hides(const Comment& c, QStringView foldedBody) const;
    bool needsFoldedBodies() const { return !m_words.isEmpty(); }

private:
    QStringList m_words;          // folded
    QRegularExpression m_pattern; // every valid pattern, as alternatives
    bool m_hasPattern = false;
    QStringList m_userIds;
    QStringList m_commands;
    std::unordered_set<std::u16string_view> m_userIdSet;  // views into m_userIds
    std::unordered_set<std::u16string_view> m_commandSet; // views into m_commands
    std::vector<PatternError> m_errors;
};

// The folded bodies of a store's records, by record index, kept between filter
// edits so that an edit does not fold 100,000 bodies again.
class FoldedBodies {
public:
    // Folds what is missing: everything when the records changed.
    void update(std::span<const Comment> comments, quint64 commentsVersion);
    QStringView at(size_t index) const;

private:
    QString m_text;                // every folded body, one after another
    std::vector<qsizetype> m_ends; // where body i ends in m_text
    quint64 m_version = ~quint64(0);
};

// Marks each record hidden or shown; returns how many are hidden.
size_t applyFilter(const CommentFilter& filter, std::span<Comment> comments, const FoldedBodies* folded);

} // namespace lumaflux
