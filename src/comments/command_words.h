#pragma once
// The command words a comment can carry: one table that both the command
// parser (how a comment is drawn) and the chat's command menu read.
#include <QStringView>

#include <array>
#include <optional>

namespace lumaflux {

enum class CommentPosition { Naka, Ue, Shita };

// The three kinds of command; a comment uses at most one word of each.
enum class CommandCategory { Position, Size, Color };

struct CommandWord {
    QStringView word;
    CommandCategory category;
    QStringView color = {};                           // colour words: #rrggbb
    CommentPosition position = CommentPosition::Naka; // position words
    bool big = false;                                 // size words
    bool small = false;
};

// In the menu's order within each category.
inline constexpr std::array<CommandWord, 10> kCommandWords = {{
    {u"ue", CommandCategory::Position, {}, CommentPosition::Ue},
    {u"shita", CommandCategory::Position, {}, CommentPosition::Shita},
    {u"big", CommandCategory::Size, {}, CommentPosition::Naka, true},
    {u"small", CommandCategory::Size, {}, CommentPosition::Naka, false, true},
    {u"red", CommandCategory::Color, u"#ff7575"},
    {u"blue", CommandCategory::Color, u"#759fff"},
    {u"green", CommandCategory::Color, u"#75ff95"},
    {u"yellow", CommandCategory::Color, u"#ffff75"},
    {u"purple", CommandCategory::Color, u"#ba75ff"},
    {u"black", CommandCategory::Color, u"#333333"},
}};

// The table entry of a word, compared exactly; none for an unknown word.
inline std::optional<CommandWord> findCommandWord(QStringView word)
{
    for (const CommandWord& entry : kCommandWords)
        if (entry.word == word)
            return entry;
    return std::nullopt;
}

} // namespace lumaflux
