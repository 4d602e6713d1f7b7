#include "comments/search_text.h"

#include <unicode/ustring.h>

namespace lumaflux {

// ICU's root lower-casing is the full, context-sensitive one a browser's
// toLowerCase() uses: final sigma decided over whole code points, with every
// cased and case-ignorable character of the Unicode data (ª, Ⓐ, ‘, ．, letters
// beyond the BMP), which no per-character rule of Qt's covers.
QString lowerCaseForSearch(QStringView text)
{
    if (text.isEmpty())
        return {};
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QString lowered(text.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), int32_t(lowered.size()), source,
            int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lowered.resize(length); // lower-casing can lengthen a text (İ becomes i and a dot)
            continue;
        }
        if (U_FAILURE(status))
            return text.toString().toLower();
        lowered.resize(length);
        return lowered;
    }
    return text.toString().toLower();
}

} // namespace lumaflux
