// The viewer settings: defaults, ranges, read-outs, preview and font files.
#include "player/settings_controller.h"

#include <QDirIterator>
#include <QFont>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaflux;

// Drives a SettingsController through its setters and checks what its getters, read-out texts,
// option lists and signals give back. Each test that needs settings makes its own controller, so
// values don't carry over between tests. Loading a font file is the one step that finishes later,
// so that test waits for a signal before it reads the result. It also touches the font
// substitutions, which Qt keeps for the whole application.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndReadOuts();
    void rangesAndGrids();
    void previewName();
    void optionLists();
    void fontFileLoadingAndFailure();
};

void TestSettings::defaultsAndReadOuts()
{
    SettingsController s;
    QCOMPARE(s.myUserId(), QStringLiteral("my_user"));
    QVERIFY(s.myPremium());
    QCOMPARE(s.fontMode(), QStringLiteral("preset"));
    QVERIFY(!s.fileFontShown());
    QCOMPARE(s.font(), QStringLiteral("auto"));
    QCOMPARE(s.speedText(), QStringLiteral("1.0x"));
    QCOMPARE(s.outlineText(), QStringLiteral("5px"));
    QCOMPARE(s.outlineStyle(), QStringLiteral("normal"));
    QCOMPARE(s.textEffect(), QStringLiteral("none"));
    QVERIFY(s.commandText().isEmpty());
    QCOMPARE(s.defaultColor(), QStringLiteral("#ffffff"));
    QVERIFY(!s.forceColor());
    QVERIFY(s.chatIdAsName());
    QVERIFY(s.customFontFamily().isEmpty());
    // The file font controls follow the mode alone: they show although no font has been loaded
    // yet.
    s.setFontMode(QStringLiteral("file"));
    QVERIFY(s.fileFontShown());
}

void TestSettings::rangesAndGrids()
{
    SettingsController s;
    QSignalSpy speed(&s, &SettingsController::commentSpeedChanged);
    s.setCommentSpeed(0.5);
    QCOMPARE(s.speedText(), QStringLiteral("0.5x"));
    s.setCommentSpeed(2.0);
    QCOMPARE(s.speedText(), QStringLiteral("2.0x"));
    // The read-out has one decimal, so 1.26 reads as 1.3x.
    s.setCommentSpeed(1.26);
    QCOMPARE(s.speedText(), QStringLiteral("1.3x"));
    // Above the range, so it is held at the top, 2.0.
    s.setCommentSpeed(9);
    QCOMPARE(s.commentSpeed(), 2.0);
    // Each of the four calls changed the value, the last from about 1.3 back to 2.0, so each one
    // signalled.
    QCOMPARE(speed.count(), 4);
    s.setOutlineWidth(0);
    QCOMPARE(s.outlineText(), QStringLiteral("0px"));
    // Widths stop at 16; 0 above is a valid width and not a missing one.
    s.setOutlineWidth(40);
    QCOMPARE(s.outlineText(), QStringLiteral("16px"));
    s.setDefaultColor(QStringLiteral("#00FF00"));
    QCOMPARE(s.defaultColor(), QStringLiteral("#00ff00"));
    // Text that is no colour is ignored, and the previous colour stays.
    s.setDefaultColor(QStringLiteral("not a colour"));
    QCOMPARE(s.defaultColor(), QStringLiteral("#00ff00"));
}

void TestSettings::previewName()
{
    SettingsController s;
    QCOMPARE(s.previewName(), QStringLiteral("@my_user"));
    // An empty id falls back to a placeholder name, so the preview never shows a bare "@".
    s.setMyUserId(QString());
    QCOMPARE(s.previewName(), QStringLiteral("@user"));
    s.setMyUserId(QStringLiteral("a_very_long_user_id_that_is_never_shortened"));
    QCOMPARE(s.previewName(), QStringLiteral("@a_very_long_user_id_that_is_never_shortened"));
}

void TestSettings::optionLists()
{
    const auto fonts = SettingsController::fontOptions();
    QCOMPARE(fonts.size(), 9);
    // The value is a font family list with fallbacks, while the label is the name alone. The
    // checks go by position, so reordering the options breaks them.
    QCOMPARE(fonts[2].toMap()[QStringLiteral("value")].toString(),
        QStringLiteral("'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif"));
    QCOMPARE(fonts[2].toMap()[QStringLiteral("label")].toString(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(SettingsController::outlineStyleOptions().size(), 4);
    const auto effects = SettingsController::textEffectOptions();
    QCOMPARE(effects.size(), 15);
    QCOMPARE(effects.last().toMap()[QStringLiteral("label")].toString(), QStringLiteral("🌀 360°全方位から直進飛来"));
    QCOMPARE(SettingsController::fontModeOptions()[1].toMap()[QStringLiteral("label")].toString(),
        QStringLiteral("📁 フォントファイル指定"));
}

void TestSettings::fontFileLoadingAndFailure()
{
    QString fontPath;
    // One font found under this folder is enough; where the folder doesn't exist the test is
    // skipped, not failed.
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
        QDirIterator::Subdirectories);
    if (it.hasNext())
        fontPath = it.next();
    if (fontPath.isEmpty())
        QSKIP("no TrueType or OpenType font on this machine");

    SettingsController s;
    // The family name is built from this clock, so it is fixed before the load to make
    // CustomFont_1700000000123 predictable.
    s.setMillisecondsSinceEpoch([] { return qint64(1700000000123); });
    QSignalSpy loaded(&s, &SettingsController::fontLoaded);
    QSignalSpy failed(&s, &SettingsController::fontLoadFailed);
    s.loadFontFile(fontPath);
    // wait() counts only signals that arrive while it runs, so the load has to report from the
    // event loop; a signal sent inside loadFontFile would time out here.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(loaded.first().first().toString(),
        QStringLiteral("フォント「%1」の読み込みに成功しました！").arg(QFileInfo(fontPath).fileName()));
    QCOMPARE(s.customFontFamily(), QStringLiteral("'CustomFont_1700000000123', sans-serif"));
    QCOMPARE(s.fontMode(), QStringLiteral("preset")); // loading never changes the mode
    // The family name reaches the loaded face.
    QFont font(QStringLiteral("CustomFont_1700000000123"));
    // The made-up name belongs to no real font; a substitution maps it to the family inside the
    // file. The names are compared in lower case because their case may differ.
    QVERIFY(!QFont::substitutes(QStringLiteral("CustomFont_1700000000123")).isEmpty());
    QCOMPARE(QFontInfo(font).family().toLower(),
        QFont::substitutes(QStringLiteral("CustomFont_1700000000123")).first().toLower());

    // A file that is not a font fails and leaves the loaded font in force.
    QTemporaryDir dir;
    // The name ends in .ttf, so it is the content that makes the load fail.
    QFile bad(dir.filePath("bad.ttf"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a font");
    // Closing writes the buffered text to disk before the loader opens the file.
    bad.close();
    s.loadFontFile(bad.fileName());
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("フォントファイルの読み込みに失敗しました。"));
    QCOMPARE(s.customFontFamily(), QStringLiteral("'CustomFont_1700000000123', sans-serif"));
    s.loadFontFile(dir.filePath("missing.ttf"));
    // A missing file fails through the same signal, and this wait needs a new one, since the
    // earlier failure doesn't count.
    QVERIFY(failed.wait(5000));
}

// Fonts need a GUI application object, so the guiless main would not do here.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
