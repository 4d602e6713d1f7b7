/*
 * Holds one chosen word per category in m_selected and pushes the choice out through the
 * m_setCommandField hook. A chip click is checked, changes one slot, and then syncCmdInputAndChips
 * rebuilds the whole field text from all slots and signals the change. Opening and closing the
 * menu leave the selection as it is.
 */
#include "chat/command_menu.h"

#include <QVariantMap>

namespace lumaflux {

namespace {

struct CategoryInfo {
    CommandCategory category;
    const char* key;
    QStringView label;
};

// The order here is the menu's order. The enum values double as indexes into m_selected, so they
// must stay within 0 to 2.
constexpr std::array<CategoryInfo, 3> kCategories = {{
    {CommandCategory::Position, "pos", u"位置 (どれか1つ)"},
    {CommandCategory::Size, "size", u"サイズ (どれか1つ)"},
    {CommandCategory::Color, "color", u"カラー (どれか1つ)"},
}};

int slotOf(const QString& key)
{
    for (const CategoryInfo& info : kCategories)
        if (key == QLatin1String(info.key))
            return int(info.category);
    return -1;
}

} // namespace

CommandMenu::CommandMenu(Hook<void(const QString&)> setCommandField, QObject* parent)
    : QObject(parent), m_setCommandField(std::move(setCommandField))
{
}

QVariantList CommandMenu::categories()
{
    QVariantList list;
    for (const CategoryInfo& info : kCategories) {
        QStringList chips;
        for (const CommandWord& word : kCommandWords)
            if (word.category == info.category)
                chips.append(word.word.toString());
        list.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(info.key)},
            {QStringLiteral("label"), info.label.toString()},
            {QStringLiteral("chips"), chips},
        });
    }
    return list;
}

QStringList CommandMenu::selectedCmds() const
{
    return {m_selected[0], m_selected[1], m_selected[2]};
}

void CommandMenu::toggle()
{
    m_open = !m_open;
    emit openChanged();
}

void CommandMenu::close()
{
    // Closing a closed menu emits nothing, so openChanged always means a real change.
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
}

void CommandMenu::clickChip(const QString& categoryKey, const QString& word)
{
    const int slot = slotOf(categoryKey);
    const std::optional<CommandWord> entry = findCommandWord(word);
    // The word must belong to the category named by the key, or a colour could land in the size
    // slot. An unknown key gives -1 and has to be stopped before the cast to size_t below.
    if (slot < 0 || !entry || int(entry->category) != slot)
        return;
    QString& selected = m_selected[size_t(slot)];
    selected = selected == word ? QString() : word;
    syncCmdInputAndChips();
}

void CommandMenu::syncCmdInputAndChips()
{
    QStringList words;
    for (const QString& selected : m_selected) // position, size, colour
        if (!selected.isEmpty())
            words.append(selected);
    // With no chip chosen the field gets "184" instead of becoming empty. Exactly one space goes
    // between words, because splitCommandField would turn a second one into an empty command.
    m_setCommandField(words.isEmpty() ? QStringLiteral("184") : words.join(u' '));
    emit selectedCmdsChanged();
}

} // namespace lumaflux
