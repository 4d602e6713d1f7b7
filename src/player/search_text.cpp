/*
 * Lower-cases text for searching, choosing between the two small forms of the Greek capital sigma
 * by its place in the word, so the sigma ending ΟΔΟΣ becomes ς while the first one in ΣΑΣ becomes
 * σ.
 */
#include "search_text.h"

namespace lumaflux {

namespace {

bool isCased(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase
        || category == QChar::Letter_Titlecase;
}

// These do not interrupt a word: in "Α.Σ." both full stops are skipped, so the sigma counts as
// final.
bool isCaseIgnorable(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier: return true;
    default: return c == u'\'' || c == u'.' || c == u':' || c == 0x00B7 || c == 0x2019;
    }
}

// Whether the capital sigma at index i ends a word: a cased letter before it
// and none after it (case-ignorable characters skipped on both sides).
bool isFinalSigma(QStringView text, qsizetype i)
{
    qsizetype before = i - 1;
    while (before >= 0 && isCaseIgnorable(text[before].unicode()))
        --before;
    // A sigma with no letter before it, such as one standing alone, is not final.
    if (before < 0 || !isCased(text[before].unicode()))
        return false;
    qsizetype after = i + 1;
    while (after < text.size() && isCaseIgnorable(text[after].unicode()))
        ++after;
    return after >= text.size() || !isCased(text[after].unicode());
}

} // namespace

QString lowerCaseForSearch(QStringView text)
{
    if (!text.contains(QChar(0x03A3)))
        return text.toString().toLower();
    QString lowered;
    lowered.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar(0x03A3))
            continue;
        // Neighbours are judged in the original text, while the run between two sigmas is lowered
        // as a whole.
        lowered += text.mid(runStart, i - runStart).toString().toLower();
        lowered += isFinalSigma(text, i) ? QChar(0x03C2) : QChar(0x03C3);
        runStart = i + 1;
    }
    // Empty when the text ends in a sigma.
    lowered += text.mid(runStart).toString().toLower();
    return lowered;
}

} // namespace lumaflux
