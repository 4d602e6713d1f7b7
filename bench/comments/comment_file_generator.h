#pragma once
// Writes a realistic comment file in the thread-list layout: compact JSON as
// comment services serve it, three threads, Japanese text, emoji and commands.
#include <QByteArray>

namespace lumaflux::bench {

QByteArray generateCommentFile(int commentCount, unsigned seed = 1);

} // namespace lumaflux::bench
