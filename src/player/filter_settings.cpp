/*
 * Keeps the three texts exactly as typed and splits them into entries only when the lists are
 * asked for. Pattern errors come back numbered by entry and are turned into line numbers of the
 * typed text. An edit that changes nothing emits no signal.
 */
#include "player/filter_settings.h"

#include "comments/command_words.h"

namespace lumaflux {

namespace {

// One entry a line. Words and user ids lose the spaces around them, which no one
// means to filter by; a pattern is taken as typed.
QStringList linesOf(const QString& text, bool trimmed)
{
    QStringList entries;
    for (QString line : text.split(u'\n')) {
        // Splitting at the line feed leaves the carriage return of a Windows line ending, which
        // would become part of an untrimmed pattern.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (trimmed)
            line = line.trimmed();
        if (!line.isEmpty())
            entries << line;
    }
    return entries;
}

} // namespace

QStringList FilterSettings::commandChoices() const
{
    QStringList words;
    for (const CommandWord& entry : kCommandWords)
        words << entry.word.toString();
    return words;
}

void FilterSettings::setWords(const QString& text)
{
    if (text == m_words)
        return;
    m_words = text;
    emit listsChanged();
}

void FilterSettings::setPatterns(const QString& text)
{
    if (text == m_patterns)
        return;
    m_patterns = text;
    emit listsChanged();
}

void FilterSettings::setUserIds(const QString& text)
{
    if (text == m_userIds)
        return;
    m_userIds = text;
    emit listsChanged();
}

void FilterSettings::setCommandHidden(const QString& word, bool hidden)
{
    // Stopping when the word is already in the asked state also keeps it from being listed twice.
    if (hidden == m_commands.contains(word))
        return;
    if (hidden)
        m_commands << word;
    else
        m_commands.removeAll(word);
    emit listsChanged();
}

void FilterSettings::clear()
{
    if (m_words.isEmpty() && m_patterns.isEmpty() && m_userIds.isEmpty() && m_commands.isEmpty())
        return;
    m_words.clear();
    m_patterns.clear();
    m_userIds.clear();
    m_commands.clear();
    emit listsChanged();
}

FilterLists FilterSettings::lists() const
{
    // Filled by position: the order here must match that of FilterLists.
    return {linesOf(m_words, true), linesOf(m_patterns, false), linesOf(m_userIds, true), m_commands};
}

void FilterSettings::showPatternErrors(const std::vector<PatternError>& errors)
{
    // The filter numbers the patterns it was given: map them back to the lines.
    const QStringList lines = m_patterns.split(u'\n');
    QStringList messages;
    for (const PatternError& error : errors) {
        int entry = -1;
        for (int line = 0; line < lines.size(); ++line) {
            QString text = lines[line];
            if (text.endsWith(u'\r'))
                text.chop(1);
            if (!text.isEmpty() && ++entry == error.index) {
                messages << QStringLiteral("%1行目: %2").arg(line + 1).arg(error.message);
                break;
            }
        }
    }
    // With no messages the text is empty, which takes an earlier error away.
    const QString text = messages.isEmpty() ? QString() : QStringLiteral("正規表現エラー — ") + messages.join(u"、");
    if (text == m_patternError)
        return;
    m_patternError = text;
    emit patternErrorChanged();
}

} // namespace lumaflux
