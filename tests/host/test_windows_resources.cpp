// The Windows resource script that CMake writes from the project's version,
// and the manifest it embeds: the values the executable's properties show.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Gives a null string when the file cannot be opened, so callers see an unreadable file and an
// empty one alike through isEmpty().
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The first capture of pattern in text, or a null string.
QString captured(const QString& text, const QString& pattern)
{
    // MultilineOption lets ^ and $ match at line ends, so a pattern can pick out one statement
    // anywhere in the script. Without it they would match at the ends of the whole text.
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// The first test searches the generated script with regular expressions, the second parses the
// manifest as XML. The paths and the version come in as macros from the build.
class TestWindowsResources : public QObject {
    Q_OBJECT
private slots:
    void scriptHoldsIconManifestAndVersion();
    void manifestAsksOnlyForCommonControls();
};

void TestWindowsResources::scriptHoldsIconManifestAndVersion()
{
    const QString rc = readText(QStringLiteral(LUMAFLUX_WINDOWS_RC));
    // Must come before the placeholder check, which an empty text would pass.
    QVERIFY(!rc.isEmpty());
    QVERIFY2(!rc.contains(u'@'), "a placeholder was left unfilled");

    // One icon group, from the committed .ico; the manifest as resource 1 of type 24.
    QCOMPARE(rc.count(QRegularExpression(QStringLiteral("^\\w+\\s+ICON\\s"), QRegularExpression::MultilineOption)), 1);
    // Canonical paths are compared, so a symbolic link or a ".." in the script's spelling of the
    // path makes no difference.
    QCOMPARE(QFileInfo(captured(rc, QStringLiteral("^\\w+\\s+ICON\\s+\"([^\"]+)\""))).canonicalFilePath(),
        QFileInfo(QStringLiteral(LUMAFLUX_ICO)).canonicalFilePath());
    QCOMPARE(QFileInfo(captured(rc, QStringLiteral("^1\\s+24\\s+\"([^\"]+)\""))).canonicalFilePath(),
        QFileInfo(QStringLiteral(LUMAFLUX_MANIFEST)).canonicalFilePath());

    // Numbers and texts from the one project version.
    const QString version = QStringLiteral(LUMAFLUX_PROJECT_VERSION);
    // The fixed version fields take four numbers separated by commas: a version 1.2.3 becomes
    // 1,2,3,0. The copy is needed because replace() changes the string in place.
    const QString numeric = QString(version).replace(u'.', u',') + QStringLiteral(",0");
    // \S+ followed by $ accepts no blanks, so the script has to write the four numbers without
    // spaces and with nothing after them on the line.
    QCOMPARE(captured(rc, QStringLiteral("^FILEVERSION\\s+(\\S+)$")), numeric);
    QCOMPARE(captured(rc, QStringLiteral("^PRODUCTVERSION\\s+(\\S+)$")), numeric);
    QCOMPARE(captured(rc, QStringLiteral("^FILEOS\\s+(\\S+)$")), QStringLiteral("VOS_NT_WINDOWS32"));
    QCOMPARE(captured(rc, QStringLiteral("^FILETYPE\\s+(\\S+)$")), QStringLiteral("VFT_APP"));

    // Language neutral, Unicode: the string table 000004B0 and its translation.
    QVERIFY(rc.contains(QStringLiteral("BLOCK \"000004B0\"")));
    // The pattern allows any blanks after the comma, but the captured text includes them, so the
    // comparison still asks for exactly one space.
    QCOMPARE(captured(rc, QStringLiteral("VALUE \"Translation\",\\s*(0x[0-9A-Fa-f]+,\\s*0x[0-9A-Fa-f]+)")),
        QStringLiteral("0x0000, 0x04B0"));
    // Here the versions keep their dotted form, unlike the numeric fields above.
    const struct {
        const char* key;
        QString value;
    } strings[] = {
        {"ProductName", QStringLiteral("lumaflux-radur")},
        {"FileDescription", QStringLiteral("lumaflux-radur")},
        {"FileVersion", version},
        {"ProductVersion", version},
    };
    for (const auto& [key, value] : strings) {
        // The key replaces %1 in the pattern. An empty value is still captured and then fails
        // against the expected text.
        QCOMPARE(captured(rc, QStringLiteral("VALUE \"%1\",\\s*\"([^\"]*)\"").arg(QLatin1StringView(key))), value);
    }
}

void TestWindowsResources::manifestAsksOnlyForCommonControls()
{
    QXmlStreamReader xml(readText(QStringLiteral(LUMAFLUX_MANIFEST)));
    QStringList elements;
    // Holds a copy of the attributes, since the reader has moved on by the time they are compared.
    // A second assemblyIdentity would overwrite it, but would also lengthen the element list and
    // fail there.
    QXmlStreamAttributes identity;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        elements << xml.name().toString();
        if (xml.name() == u"assemblyIdentity")
            identity = xml.attributes();
    }
    // Malformed XML ends the loop early. If only a closing tag were missing, the list of start
    // elements would already be complete, so the error has to be checked by itself.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // No DPI setting, no execution level, nothing but the one dependency.
    QCOMPARE(elements,
        (QStringList{QStringLiteral("assembly"), QStringLiteral("dependency"), QStringLiteral("dependentAssembly"),
            QStringLiteral("assemblyIdentity")}));
    // Windows picks the side-by-side assembly by this identity, so the attributes are compared
    // literally; "*" stands for any architecture or language.
    QCOMPARE(identity.value(QLatin1StringView("type")).toString(), QStringLiteral("win32"));
    QCOMPARE(identity.value(QLatin1StringView("name")).toString(), QStringLiteral("Microsoft.Windows.Common-Controls"));
    QCOMPARE(identity.value(QLatin1StringView("version")).toString(), QStringLiteral("6.0.0.0"));
    QCOMPARE(identity.value(QLatin1StringView("processorArchitecture")).toString(), QStringLiteral("*"));
    QCOMPARE(identity.value(QLatin1StringView("language")).toString(), QStringLiteral("*"));
    QCOMPARE(identity.value(QLatin1StringView("publicKeyToken")).toString(), QStringLiteral("6595b64144ccf1df"));
}

QTEST_APPLESS_MAIN(TestWindowsResources)
#include "test_windows_resources.moc"
