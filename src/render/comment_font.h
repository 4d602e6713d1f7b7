#pragma once
// Comment fonts: font-family lists written as in a style sheet, turned into Qt
// fonts, and a registry that numbers family lists for the width cache.
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace lumaflux {

struct FontFamilyList {
    QStringList families;                         // named families in order, quotes removed
    QFont::StyleHint styleHint = QFont::AnyStyle; // from the generic family, if any
    QString genericFamily;                        // "sans-serif", "serif", ... or empty
};

// "'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif" -> [MS PGothic, ＭＳ Ｐゴシック] + sans-serif.
FontFamilyList parseFontFamilyList(const QString& cssList);

// A bold font of the given pixel size for a family list.
QFont makeCommentFont(const FontFamilyList& list, int pixelSize);

// The installed family the system takes for a generic family name
// ("sans-serif", "serif", ...) in a language ("ja"); empty where unknown.
QString genericFamilyForLanguage(const QString& generic, const QString& language);

// Numbers each family list it sees, and keeps the fonts made for it by size.
class FontFamilyRegistry {
public:
    int familyId(const QString& cssList);
    QFont font(int familyId, int pixelSize); // a copy: later look-ups may grow the table
    // Advance of one UTF-16 code unit drawn alone, remembered per font.
    double charAdvance(int familyId, int pixelSize, QChar unit);
    // Advance of one character drawn alone: a single code unit as above, a
    // longer one (an emoji sequence, a letter with marks) measured whole.
    double textAdvance(int familyId, int pixelSize, QStringView character);

private:
    QHash<QString, int> m_ids;
    std::vector<FontFamilyList> m_lists;
    QHash<qint64, QFont> m_fonts;
    QHash<qint64, QHash<char16_t, double>> m_advances;
    QHash<qint64, QHash<QString, double>> m_longAdvances;
};

} // namespace lumaflux
