#pragma once
// A set of comment ids. Ids compare by kind and value: the number 5 and the
// text 5 are different ids. Looking an id up copies nothing, so a frame can ask
// about every comment of a storm.
#include "comment.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <unordered_set>

namespace lumaflux {

class CommentIdSet {
public:
    bool contains(const CommentId& id) const;
    // True when the id was not in the set yet.
    bool insert(const CommentId& id);
    void clear();

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct TextEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    static double numberKey(double number); // 0 and -0 are one id

    std::unordered_set<QString, TextHash, TextEqual> m_texts;
    std::unordered_set<double> m_numbers;
    bool m_hasNaN = false;
    QSet<QString> m_others; // ids of other kinds, by their key text
};

} // namespace lumaflux
