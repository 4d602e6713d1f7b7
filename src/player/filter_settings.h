#pragma once
// The filters as the title screen edits them: one entry a line for the words,
// the patterns and the user ids, and a set of command words. Each edit tells the
// session, which marks the comments at once; the patterns that do not compile
// come back as a message shown under their field.
#include "comments/comment_filter.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class FilterSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(QString words READ words WRITE setWords NOTIFY listsChanged)
    Q_PROPERTY(QString patterns READ patterns WRITE setPatterns NOTIFY listsChanged)
    Q_PROPERTY(QString userIds READ userIds WRITE setUserIds NOTIFY listsChanged)
    Q_PROPERTY(QStringList commands READ commands NOTIFY listsChanged)
    Q_PROPERTY(QString patternError READ patternError NOTIFY patternErrorChanged)
    Q_PROPERTY(QStringList commandChoices READ commandChoices CONSTANT)

public:
    using QObject::QObject;

    QString words() const { return m_words; }
    QString patterns() const { return m_patterns; }
    QString userIds() const { return m_userIds; }
    QStringList commands() const { return m_commands; }
    QString patternError() const { return m_patternError; }
    // Every command word, in the command menu's order.
    QStringList commandChoices() const;

    void setWords(const QString& text);
    void setPatterns(const QString& text);
    void setUserIds(const QString& text);
    // Hides or shows again the comments that carry the word.
    Q_INVOKABLE void setCommandHidden(const QString& word, bool hidden);
    Q_INVOKABLE bool commandHidden(const QString& word) const { return m_commands.contains(word); }

    // Every list emptied.
    void clear();

    // The lists to filter by: a line a entry, empty lines left out.
    FilterLists lists() const;
    // What the filter made of the patterns: the message under their field.
    void showPatternErrors(const std::vector<PatternError>& errors);

signals:
    void listsChanged();
    void patternErrorChanged();

private:
    QString m_words;
    QString m_patterns;
    QString m_userIds;
    QStringList m_commands;
    QString m_patternError;
};

} // namespace lumaflux
