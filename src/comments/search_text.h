#pragma once
// Lower-casing for the comment search: the Unicode default full lower-case
// mapping, independent of language, with its context rule (a capital sigma at
// the end of a word becomes the final sigma).
#include <QString>
#include <QStringView>

namespace lumaflux {

QString lowerCaseForSearch(QStringView text);

} // namespace lumaflux
