// Settings kept between runs: every value and the last files come back as they
// were saved; a file that is not one of ours is set aside, nothing lost, and the
// defaults are used; values out of range or of the wrong kind are kept in range
// or left at their defaults; "初期設定に戻す" restores the start values.
#include "player/player_session.h"
#include "player/settings_memory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaflux;

namespace {

// What a viewer sees of the settings, to compare two sets in one go.
QStringList valuesOf(const SettingsController& s, const FilterSettings& f, const DisplaySettings& d)
{
    // Both sides of a comparison are built here, so a difference shows up as one unequal entry at
    // the same position. Flags turn into "0" or "1", numbers into text of at most six significant
    // digits, and hidden commands into one comma-joined entry. A new setting has to be added here,
    // or the tests below will not notice when it gets lost.
    return {s.myUserId(), QString::number(s.myPremium()), s.commandText(), QString::number(s.chatIdAsName()),
        s.fontMode(), s.font(), QString::number(s.commentSpeed()), QString::number(s.outlineWidth()), s.outlineStyle(),
        s.textEffect(), s.defaultColor(), QString::number(s.forceColor()), QString::number(s.speechOn()), s.voicePreset(),
        f.words(), f.patterns(), f.userIds(), f.commands().join(u','), QString::number(d.opacityPercent()), d.area(),
        QString::number(d.maxOnScreen()), QString::number(d.offsetSeconds())};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Closed and flushed when it goes out of scope, so the bytes are on disk before the caller
    // starts to restore.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each test works in its own temporary folder or on a fresh session, so none can see settings left
// by another.
class TestSettingsMemory : public QObject {
    Q_OBJECT
private slots:
    void everyValueAndTheLastFilesComeBack();
    void aFileNotOursIsSetAsideAndTheDefaultsUsed_data();
    void aFileNotOursIsSetAsideAndTheDefaultsUsed();
    void valuesOutOfRangeOrOfTheWrongKind();
    void resetRestoresTheStartValues();
};

void TestSettingsMemory::everyValueAndTheLastFilesComeBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/lumaflux-radur.conf")); // the folder is made
    SettingsController settings;
    FilterSettings filters;
    DisplaySettings display;
    // The spaces, "=", brackets, ";" and "#" all have a meaning in an ini-like file, and the emoji
    // is a sequence of several code points. They have to come back as plain text.
    settings.setMyUserId(QStringLiteral("視聴者 🏳️‍🌈 = [x]; #1"));
    settings.setMyPremium(false);
    settings.setCommandText(QStringLiteral("shita red"));
    settings.setChatIdAsName(false);
    settings.setFont(QStringLiteral("'Noto Sans JP', sans-serif"));
    settings.setCommentSpeed(1.7);
    settings.setOutlineWidth(12);
    settings.setOutlineStyle(QStringLiteral("glow"));
    settings.setTextEffect(QStringLiteral("rainbow"));
    settings.setDefaultColor(QStringLiteral("#75ff95"));
    settings.setForceColor(true);
    settings.setSpeechOn(true);
    settings.setVoicePreset(QStringLiteral("3"));
    filters.setWords(QStringLiteral("ネタバレ\nｗｗｗ"));
    // Two lines in one value: the line break must not end the entry in the file, and the regex
    // signs must stay untouched.
    filters.setPatterns(QStringLiteral("^8+$\n(?i)spoiler"));
    // The comma belongs to the first id. Were the value read back as a comma-separated list,
    // "troll,1" would fall apart.
    filters.setUserIds(QStringLiteral("troll,1\nu 2"));
    filters.setCommandHidden(QStringLiteral("shita"), true);
    filters.setCommandHidden(QStringLiteral("red"), true);
    display.setOpacityPercent(45);
    display.setArea(QStringLiteral("upper-half"));
    display.setMaxOnScreen(30);
    display.setOffsetSeconds(-12.3);
    // Nothing is created at these paths; they are only text to be kept, again with a space, a
    // comma and non-ASCII letters.
    const RecalledFiles files{QStringLiteral("/videos/動画 1.mp4"), QStringLiteral("/comments/c,1.xml")};
    SettingsMemory memory(path);
    QVERIFY(memory.save(settings, filters, display, files));

    SettingsController again;
    FilterSettings againFilters;
    DisplaySettings againDisplay;
    // Taken before restore() overwrites the three objects, for the check two lines further down.
    const QStringList defaults = valuesOf(again, againFilters, againDisplay);
    // A second SettingsMemory on the same path, so the values can only have come through the file
    // and not from the object that saved them.
    const RecalledFiles recalled = SettingsMemory(path).restore(again, againFilters, againDisplay);
    QCOMPARE(valuesOf(again, againFilters, againDisplay), valuesOf(settings, filters, display));
    // Guards the comparison above: if the setters had been ignored and nothing restored, both
    // sides would be equal at their defaults.
    QVERIFY(valuesOf(again, againFilters, againDisplay) != defaults);
    // Compared as a number too, since valuesOf() only sees its shortened text.
    QCOMPARE(againDisplay.offsetSeconds(), -12.3);
    QCOMPARE(recalled.videoPath, files.videoPath);
    QCOMPARE(recalled.commentsPath, files.commentsPath);
}

void TestSettingsMemory::aFileNotOursIsSetAsideAndTheDefaultsUsed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the bytes contain zeros. Without it the array would end at the
    // first one and be empty, the same case as the last row.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[[[\x01=\x02\n\x00", 12);
    QTest::newRow("another program's") << QByteArray("[General]\ncolor=red\n");
    // Well formed but with format 2, where the test of single values below uses format 1. Its
    // userId must not slip through: valuesOf() would show "x" in place of the default.
    QTest::newRow("a newer format") << QByteArray("[General]\nformat=2\n[viewer]\nuserId=x\n");
    // A file without any content is treated like a foreign one: it is set aside and reported, not
    // taken for settings that are all missing.
    QTest::newRow("empty") << QByteArray();
}

void TestSettingsMemory::aFileNotOursIsSetAsideAndTheDefaultsUsed()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumaflux-radur.conf"));
    writeFile(path, bytes);
    SettingsController settings;
    FilterSettings filters;
    DisplaySettings display;
    // Read from untouched objects, so the test needs no list of default values of its own.
    const QStringList defaults = valuesOf(settings, filters, display);
    SettingsMemory memory(path);
    const RecalledFiles recalled = memory.restore(settings, filters, display);
    QCOMPARE(valuesOf(settings, filters, display), defaults);
    QVERIFY(recalled.videoPath.isEmpty() && recalled.commentsPath.isEmpty());
    QVERIFY(memory.problem().contains(QStringLiteral("the defaults are used")));
    // Kept aside as it was, and the next save writes a fresh file.
    QFile aside(path + QStringLiteral(".bad"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), bytes);
    // Moved, not copied: the old name is free again for the save that follows.
    QVERIFY(!QFile::exists(path));
    QVERIFY(memory.save(settings, filters, display, {}));
    // Reads the fresh file through a new object. No files were passed to save(), so an empty video
    // path must come back.
    QVERIFY(SettingsMemory(path).restore(settings, filters, display).videoPath.isEmpty());
}

void TestSettingsMemory::valuesOutOfRangeOrOfTheWrongKind()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lumaflux-radur.conf"));
    // With format=1 the file is accepted, so every bad value is judged by itself and does not
    // cause the whole file to be set aside.
    writeFile(path,
        "[General]\nformat=1\n[comments]\nspeed=abc\noutlineWidth=99\ncolor=nonsense\n"
        "outlineStyle=sparkles\nforceColor=maybe\n[speech]\nvoice=9\n[filters]\ncommands=shita, bogus\n"
        "[display]\ncommentOpacity=3\ndisplayArea=lower-half\nmaxComments=-7\ncommentOffset=99.94\n");
    SettingsController settings;
    FilterSettings filters;
    DisplaySettings display;
    SettingsMemory(path).restore(settings, filters, display);
    // "abc" is no number, so the speed keeps its default, while the width below is a number beyond
    // its range and is pulled from 99 to the limit of 16.
    QCOMPARE(settings.commentSpeed(), 1.0);
    QCOMPARE(settings.outlineWidth(), 16);
    QCOMPARE(settings.defaultColor(), QStringLiteral("#ffffff"));
    QCOMPARE(settings.outlineStyle(), QStringLiteral("normal"));
    QCOMPARE(settings.forceColor(), false);
    QCOMPARE(settings.voicePreset(), QStringLiteral("0"));
    // Only the unknown name is dropped from "shita, bogus"; the known one beside it stays.
    QCOMPARE(filters.commands(), QStringList{QStringLiteral("shita")});
    // Numbers again go to the nearest limit: opacity 3 becomes 10, a count of -7 becomes 0 and an
    // offset of 99.94 becomes 60. The unknown area name in between falls back to "whole".
    QCOMPARE(display.opacityPercent(), 10);
    QCOMPARE(display.area(), QStringLiteral("whole"));
    QCOMPARE(display.maxOnScreen(), 0);
    QCOMPARE(display.offsetSeconds(), 60.0);
}

void TestSettingsMemory::resetRestoresTheStartValues()
{
    PlayerSession session;
    const QStringList defaults = valuesOf(*session.settings(), *session.filters(), *session.display());
    session.settings()->setCommentSpeed(2.0);
    session.settings()->setTextEffect(QStringLiteral("wave"));
    session.settings()->setMyUserId(QStringLiteral("someone"));
    session.filters()->setWords(QStringLiteral("ネタバレ"));
    session.filters()->setCommandHidden(QStringLiteral("big"), true);
    session.display()->setOpacityPercent(50);
    session.display()->setArea(QStringLiteral("upper-1/4"));
    session.display()->setMaxOnScreen(5);
    // Nudges count in tenths of a second: three steps back from 0 give -0.3.
    session.display()->nudgeOffset(-3);
    QCOMPARE(session.display()->offsetText(), QStringLiteral("-0.3秒"));
    // Without this the last comparison would also pass if none of the changes had taken effect.
    QVERIFY(valuesOf(*session.settings(), *session.filters(), *session.display()) != defaults);
    session.resetSettings();
    QCOMPARE(valuesOf(*session.settings(), *session.filters(), *session.display()), defaults);
}

QTEST_MAIN(TestSettingsMemory)
#include "test_settings_memory.moc"
