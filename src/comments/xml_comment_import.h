#pragma once
// Reading the two XML comment layouts in common use into comment records:
//   <packet><chat vpos="…" mail="…" user_id="…" date="…" no="…">text</chat>…</packet>
//   <i><d p="time,mode,size,colour,timestamp,pool,user,id">text</d>…</i>
// The layout is told by the root element, not by the file's name. Pure and
// thread-safe, like the JSON import.
#include "comments/comment_import.h"

#include <QByteArray>

namespace lumaflux {

// True when the UTF-8 text's first character after white space opens markup.
bool looksLikeXml(const QByteArray& utf8);

// Reads UTF-8 XML. Malformed XML, or a root that is neither layout, is refused
// with a detail and an offset, as the JSON import refuses a bad file.
ImportResult importXmlComments(const QByteArray& utf8, const ImportContext& context);

// The command word nearest to an RGB colour given as a number (0xRRGGBB);
// empty for white, which is the default colour and needs no word.
QString nearestColourWord(quint32 rgb);

} // namespace lumaflux
