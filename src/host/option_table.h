#pragma once
// Every option word of the command line, in one table: which commands take it
// and whether a value follows it. Each command reads its words through here,
// so an unknown option or one missing its value is refused the same way
// everywhere.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lumaflux {

enum class CommandKind { Player, Export, Snapshot, Render };

struct CommandWords {
    // Words that are not options, and every word after "--", in order.
    QStringList files;
    // Each option given, with the word after it as its value (empty for a
    // flag), in the order given.
    QList<std::pair<QString, QString>> options;
    // "unknown option --x", "--at needs a value"; empty when the words read.
    QString error;
};

CommandWords readCommandWords(const QStringList& args, CommandKind command);

// The states --action drives the window into, in the order the help lists them.
const QStringList& windowActionNames();

} // namespace lumaflux
