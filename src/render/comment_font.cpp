/*
 * Turns a CSS font-family list into the bold font comments are drawn with, and remembers fonts and
 * character widths. A list is parsed once and gets an id from familyId; the other registry calls
 * take that id with a pixel size, so familyId has to come first. Fonts are built on first request,
 * with the system asked which face it uses for Japanese text. The registry's caches have no lock
 * of their own, unlike the family lookup, which is guarded by a mutex.
 */
#include "render/comment_font.h"

#include "render/colour_glyphs.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>

#ifdef LUMAFLUX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace lumaflux {

QString genericFamilyForLanguage(const QString& generic, const QString& language)
{
#ifdef LUMAFLUX_HAVE_FONTCONFIG
    static QMutex mutex;
    static QHash<QString, QString> known;
    // The lock is held through the whole fontconfig query, so two threads never search at once and
    // a name is looked up only once.
    const QString key = generic + u'|' + language;
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    QString family;
    if (FcPattern* pattern = FcPatternCreate()) {
        const QByteArray genericName = generic.toUtf8();
        const QByteArray lang = language.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(genericName.constData()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.constData()));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        // Both substitutions must come before the match: they apply the configured aliases, which
        // give a generic name its real families, and fill in the properties left unset.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* name = nullptr;
            // The string belongs to the match, so it is copied into a QString before the match is
            // destroyed.
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
                family = QString::fromUtf8(reinterpret_cast<const char*>(name));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // A failed lookup is kept too, as an empty name, and is not tried again.
    known.insert(key, family);
    return family;
#else
    Q_UNUSED(generic);
    Q_UNUSED(language);
    return {};
#endif
}

// Case is ignored, and hint is written only when the result is true.
static bool genericHint(const QString& name, QFont::StyleHint& hint)
{
    const QString lower = name.toLower();
    if (lower == u"sans-serif" || lower == u"system-ui")
        hint = QFont::SansSerif;
    else if (lower == u"serif")
        hint = QFont::Serif;
    else if (lower == u"monospace")
        hint = QFont::Monospace;
    else if (lower == u"cursive")
        hint = QFont::Cursive;
    else if (lower == u"fantasy")
        hint = QFont::Fantasy;
    else
        return false;
    return true;
}

// For example, 'Foo Bar', Arial, Serif gives the families Foo Bar and Arial, with serif as the
// generic family.
FontFamilyList parseFontFamilyList(const QString& cssList)
{
    FontFamilyList result;
    qsizetype i = 0;
    const qsizetype n = cssList.size();
    while (i < n) {
        while (i < n && (cssList[i].isSpace() || cssList[i] == u','))
            ++i;
        if (i >= n)
            break;
        QString name;
        bool quoted = false;
        const QChar quote = cssList[i];
        if (quote == u'\'' || quote == u'"') {
            quoted = true;
            ++i;
            while (i < n && cssList[i] != quote)
                name += cssList[i++];
            // With no closing quote this steps past the end, which the i < n tests allow for.
            // Anything between the quote and the next comma is dropped.
            ++i; // closing quote
            while (i < n && cssList[i] != u',')
                ++i;
        } else {
            while (i < n && cssList[i] != u',')
                name += cssList[i++];
            name = name.simplified(); // bare names: runs of spaces count as one
        }
        // Only a quoted name can be empty here, since a bare one starts with a character that is
        // neither space nor comma.
        if (name.isEmpty())
            continue;
        QFont::StyleHint hint;
        // A quoted "serif" is an ordinary family name, as in CSS. Of several generic names the
        // first wins and the rest are dropped.
        if (!quoted && genericHint(name, hint)) {
            if (result.genericFamily.isEmpty()) {
                result.genericFamily = name.toLower();
                result.styleHint = hint;
            }
            continue;
        }
        result.families << name;
    }
    return result;
}

QFont makeCommentFont(const FontFamilyList& list, int pixelSize)
{
    QFont font;
    QStringList families = list.families;
    // The page is Japanese: a generic name stands for the face the system
    // picks for Japanese text (a CJK face whose Latin letters and digits go
    // with its kana), not for its Latin default. The generic name stays
    // after it for whatever that face lacks.
    const QString generic = list.genericFamily.isEmpty() ? QStringLiteral("sans-serif") : list.genericFamily;
    const QString forJapanese = genericFamilyForLanguage(generic, QStringLiteral("ja"));
    // Placed after the list's own families, so it serves only characters they lack, and left out
    // if the list already names it.
    if (!forJapanese.isEmpty() && !families.contains(forJapanese, Qt::CaseInsensitive))
        families << forJapanese;
    families << generic;
    font.setFamilies(families);
    font.setStyleHint(list.styleHint == QFont::AnyStyle ? QFont::SansSerif : list.styleHint);
    // Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(QFont::Bold);
    font.setKerning(true);
    return font;
}

// The id is the list's index in m_lists. Lists are matched by their raw text, so one that differs
// only in spacing gets an id of its own.
int FontFamilyRegistry::familyId(const QString& cssList)
{
    const auto it = m_ids.constFind(cssList);
    if (it != m_ids.constEnd())
        return it.value();
    const int id = int(m_lists.size());
    m_lists.push_back(parseFontFamilyList(cssList));
    m_ids.insert(cssList, id);
    return id;
}

QFont FontFamilyRegistry::font(int familyId, int pixelSize)
{
    // The id fills the upper 32 bits and the size the lower: id 2 at 24 pixels is 2 * 2^32 + 24.
    // The unsigned cast stops a negative size from overwriting the id with its sign bits.
    const qint64 key = (qint64(familyId) << 32) | quint32(pixelSize);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end())
        it = m_fonts.insert(key, makeCommentFont(m_lists.at(size_t(familyId)), pixelSize));
    return it.value();
}

double FontFamilyRegistry::charAdvance(int familyId, int pixelSize, QChar unit)
{
    const qint64 key = (qint64(familyId) << 32) | quint32(pixelSize);
    // This reference stays valid across the font() call below, which inserts into m_fonts only.
    // Keys are single UTF-16 units, so the table cannot outgrow 65536 entries.
    QHash<char16_t, double>& widths = m_advances[key];
    const auto it = widths.constFind(unit.unicode());
    if (it != widths.constEnd())
        return it.value();
    const double width = QFontMetricsF(font(familyId, pixelSize)).horizontalAdvance(QString(unit));
    widths.insert(unit.unicode(), width);
    return width;
}

double FontFamilyRegistry::textAdvance(int familyId, int pixelSize, QStringView character)
{
    // Longer text, such as a surrogate pair or an emoji sequence, must be measured whole, as its
    // units have no meaningful widths alone.
    if (character.size() == 1)
        return charAdvance(familyId, pixelSize, character.front());
    const qint64 key = (qint64(familyId) << 32) | quint32(pixelSize);
    // One table for each family and size, so the limit below counts for each separately.
    QHash<QString, double>& widths = m_longAdvances[key];
    const QString text = character.toString();
    const auto it = widths.constFind(text);
    if (it != widths.constEnd())
        return it.value();
    // Any text the viewers typed can come here: forget them all now and then.
    if (widths.size() >= 4096)
        widths.clear();
    const double width = measureTextWidth(font(familyId, pixelSize), text);
    widths.insert(text, width);
    return width;
}

} // namespace lumaflux
