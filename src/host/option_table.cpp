/*
 * Splits a command's words into files and options by looking them up in one table.
 * readCommandWords walks the words once: looksLikeOption decides whether a word can be an option
 * at all, findOption whether this command takes it. It stops at the first error, and values are
 * handed on as plain text for the caller to check.
 */
#include "host/option_table.h"

#include <initializer_list>

namespace lumaflux {

namespace {

struct OptionWord {
    const char16_t* name;
    bool takesValue;
    std::initializer_list<CommandKind> commands;
};

using enum CommandKind;

// clang-format off
const OptionWord kOptionWords[] = {
    // The window.
    {u"--quit-after",       true,  {Player}},
    {u"--screenshot",       true,  {Player}},
    {u"--window-size",      true,  {Player}},
    {u"--action",           true,  {Player}},
    {u"--frame-stats",      false, {Player}},
    {u"--no-settings",      false, {Player}},
    {u"--scene-graph",      true,  {Player}},
    // What a headless command writes, and the moment or stretch of it.
    {u"-o",                 true,  {Snapshot, Render}},
    {u"--at",               true,  {Snapshot}},
    {u"--fps",              true,  {Render}},
    {u"--from",             true,  {Render}},
    {u"--to",               true,  {Render}},
    {u"--crf",              true,  {Render}},
    // How frames are composed.
    {u"--size",             true,  {Export, Snapshot, Render}},
    {u"--speed",            true,  {Export, Snapshot, Render}},
    {u"--outline-width",    true,  {Snapshot, Render}},
    {u"--outline",          true,  {Snapshot, Render}},
    {u"--effect",           true,  {Snapshot, Render}},
    {u"--font",             true,  {Snapshot, Render}},
    {u"--color",            true,  {Snapshot, Render}},
    {u"--force-color",      false, {Snapshot, Render}},
    // How much of the comments shows, and when.
    {u"--comment-opacity",  true,  {Export, Snapshot, Render}},
    {u"--display-area",     true,  {Export, Snapshot, Render}},
    {u"--max-comments",     true,  {Export, Snapshot, Render}},
    {u"--comment-offset",   true,  {Export, Snapshot, Render}},
};
// clang-format on

const OptionWord* findOption(const QString& word, CommandKind command)
{
    for (const OptionWord& option : kOptionWords) {
        if (word != QStringView(option.name))
            continue;
        // A word the table knows but this command does not take ends at nullptr as well: "--at"
        // given to render is reported as an unknown option, like a misspelt one.
        for (CommandKind taker : option.commands)
            if (taker == command)
                return &option;
    }
    return nullptr;
}

// The window's options all begin with "--", so "-name.mp4" is a file there;
// the headless commands also take "-o" (a lone "-" is a file everywhere).
bool looksLikeOption(const QString& word, CommandKind command)
{
    if (command == Player)
        return word.startsWith(u"--");
    // A file called "-a.mp4" must therefore be given to a headless command after "--" or as
    // "./-a.mp4".
    return word.startsWith(u'-') && word != u"-";
}

} // namespace

CommandWords readCommandWords(const QStringList& args, CommandKind command)
{
    CommandWords words;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (optionsEnded || !looksLikeOption(word, command)) {
            words.files << word;
        } else if (word == u"--") { // every word after it is a file, "--name.mp4" too
            optionsEnded = true;
        } else if (const OptionWord* option = findOption(word, command); !option) {
            words.error = QStringLiteral("unknown option %1").arg(word);
            return words;
        } else if (!option->takesValue) {
            words.options.append({word, QString()});
        } else if (i + 1 >= args.size()) {
            words.error = QStringLiteral("%1 needs a value").arg(word);
            return words;
        } else {
            // The next word is taken as the value whatever it looks like, so "--comment-offset -2"
            // gives "-2" and is not read as an option. The ++i keeps the loop from reading the
            // value again as a word of its own.
            words.options.append({word, args[++i]});
        }
    }
    return words;
}

// main acts on these names in a chain of comparisons and passes over a name it does not know, so a
// new entry here needs a branch there too.
const QStringList& windowActionNames()
{
    static const QStringList names{QStringLiteral("close-title"), QStringLiteral("fullscreen"),
        QStringLiteral("pointer-on-stage"), QStringLiteral("play"), QStringLiteral("record"),
        QStringLiteral("speech-on"), QStringLiteral("video-dialog"), QStringLiteral("comments-dialog"),
        QStringLiteral("font-dialog"), QStringLiteral("color-dialog")};
    return names;
}

} // namespace lumaflux
