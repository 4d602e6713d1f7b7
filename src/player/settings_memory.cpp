/*
 * Carries the viewer, display and filter settings and the last two file paths from one run to the
 * next in an INI file. restore checks the file, then pushes each value through the public setters
 * and returns the paths; save rewrites the whole file from the getters. The key names are spelled
 * out separately in both methods, so adding or renaming one means changing both. Each call clears
 * m_problem first, and a failure leaves its message there and on stderr.
 */
#include "player/settings_memory.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace lumaflux {

namespace {

// Written first by every save: a file without it was not written by this program.
constexpr auto kFormatKey = "format";
// restore accepts this exact number, so raising it makes it set aside every file saved under the
// old one.
constexpr int kFormat = 1;

} // namespace

SettingsMemory::SettingsMemory(QString path) : m_path(std::move(path)) { }

QString SettingsMemory::defaultPath()
{
    // The generic location carries no application name, so the path does not depend on what the
    // program has set for itself, and the lumaflux folder is added by hand.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("lumaflux/lumaflux-radur.conf"));
}

// Both checks come before the first setter call, so a rejected file changes none of the three
// objects. The paths are handed back for the caller to open, and are empty when nothing was
// stored.
RecalledFiles SettingsMemory::restore(SettingsController& settings, FilterSettings& filters, DisplaySettings& display)
{
    m_problem.clear();
    if (!QFileInfo::exists(m_path))
        return {}; // the first run: the defaults
    {
        // Opened just to learn the system's reason for a refusal, which QSettings::status does not
        // tell. The block closes the file again before QSettings reads it.
        QFile probe(m_path);
        if (!probe.open(QIODevice::ReadOnly)) {
            setAside(QStringLiteral("cannot read it: %1").arg(probe.errorString()));
            return {};
        }
    }
    const QSettings stored(m_path, QSettings::IniFormat);
    // A missing format key reads as 0, so an unrelated INI file is turned away here even though it
    // parses without error.
    if (stored.status() != QSettings::NoError || stored.value(kFormatKey).toInt() != kFormat) {
        setAside(QStringLiteral("it is not a settings file of this program"));
        return {};
    }

    // Each value through its setter, which keeps it in range; a value of the
    // wrong kind leaves the default.
    auto text = [&stored](const char* key, auto apply) {
        const QVariant value = stored.value(QLatin1String(key));
        if (value.isValid() && value.canConvert<QString>())
            apply(value.toString());
    };
    auto number = [&stored](const char* key, auto apply) {
        bool ok = false;
        const double value = stored.value(QLatin1String(key)).toDouble(&ok);
        // A missing key or plain text fails the conversion. "inf" and "nan" do convert, so they
        // are stopped by the finite check before they reach the clamping and rounding.
        if (ok && std::isfinite(value))
            apply(value);
    };
    auto flag = [&stored](const char* key, auto apply) {
        const QString value = stored.value(QLatin1String(key)).toString();
        // INI values come back as strings, and only the two spellings save produces are taken.
        // "1", "yes" or a missing key leaves the setting alone, where toBool would have turned a
        // missing key into false.
        if (value == u"true" || value == u"false")
            apply(value == u"true");
    };
    text("viewer/userId", [&](const QString& v) { settings.setMyUserId(v); });
    flag("viewer/premium", [&](bool v) { settings.setMyPremium(v); });
    text("viewer/command", [&](const QString& v) { settings.setCommandText(v); });
    flag("viewer/idAsName", [&](bool v) { settings.setChatIdAsName(v); });
    text("comments/fontMode", [&](const QString& v) { settings.setFontMode(v); });
    text("comments/font", [&](const QString& v) { settings.setFont(v); });
    number("comments/speed", [&](double v) { settings.setCommentSpeed(v); });
    // Limited while still a double, because converting one beyond the range of int is undefined:
    // 1e12 becomes 16, and 3.7 becomes 3.
    number("comments/outlineWidth", [&](double v) { settings.setOutlineWidth(int(std::clamp(v, 0.0, 16.0))); });
    text("comments/outlineStyle", [&](const QString& v) { settings.setOutlineStyle(v); });
    text("comments/effect", [&](const QString& v) { settings.setTextEffect(v); });
    text("comments/color", [&](const QString& v) { settings.setDefaultColor(v); });
    flag("comments/forceColor", [&](bool v) { settings.setForceColor(v); });
    flag("speech/on", [&](bool v) { settings.setSpeechOn(v); });
    text("speech/voice", [&](const QString& v) {
        // setVoicePreset stores whatever string it gets, so the range of voiceOptions is enforced
        // here.
        if (v.size() == 1 && v[0] >= u'0' && v[0] <= u'4')
            settings.setVoicePreset(v);
    });
    number("display/commentOpacity", [&](double v) { display.setOpacityPercent(boundedOpacityPercent(v)); });
    text("display/displayArea", [&](const QString& v) { display.setArea(v); });
    number("display/maxComments", [&](double v) { display.setMaxOnScreen(boundedMaxOnScreen(v)); });
    number("display/commentOffset", [&](double v) { display.setOffsetSeconds(v); });
    text("filters/words", [&](const QString& v) { filters.setWords(v); });
    text("filters/patterns", [&](const QString& v) { filters.setPatterns(v); });
    text("filters/userIds", [&](const QString& v) { filters.setUserIds(v); });
    // Words that are no longer among the choices are passed over. The loop only hides commands; it
    // does not show again one that is already hidden in filters.
    for (const QString& word : stored.value(QStringLiteral("filters/commands")).toStringList())
        if (filters.commandChoices().contains(word))
            filters.setCommandHidden(word, true);

    return {stored.value(QStringLiteral("files/video")).toString(),
        stored.value(QStringLiteral("files/comments")).toString()};
}

bool SettingsMemory::save(const SettingsController& settings, const FilterSettings& filters,
    const DisplaySettings& display, const RecalledFiles& files)
{
    m_problem.clear();
    // A folder that cannot be made is not reported here; it shows as a write error after sync.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSettings stored(m_path, QSettings::IniFormat);
    // Drops every key from earlier saves, so the file holds just what is written below. Anything
    // another program or a user added to it is lost.
    stored.clear();
    stored.setValue(kFormatKey, kFormat);
    stored.setValue(QStringLiteral("viewer/userId"), settings.myUserId());
    stored.setValue(QStringLiteral("viewer/premium"), settings.myPremium());
    stored.setValue(QStringLiteral("viewer/command"), settings.commandText());
    stored.setValue(QStringLiteral("viewer/idAsName"), settings.chatIdAsName());
    stored.setValue(QStringLiteral("comments/fontMode"), settings.fontMode());
    // The family of a loaded font file is not written: its name is registered only in the running
    // process and would mean nothing in the next one.
    stored.setValue(QStringLiteral("comments/font"), settings.font());
    stored.setValue(QStringLiteral("comments/speed"), settings.commentSpeed());
    stored.setValue(QStringLiteral("comments/outlineWidth"), settings.outlineWidth());
    stored.setValue(QStringLiteral("comments/outlineStyle"), settings.outlineStyle());
    stored.setValue(QStringLiteral("comments/effect"), settings.textEffect());
    stored.setValue(QStringLiteral("comments/color"), settings.defaultColor());
    stored.setValue(QStringLiteral("comments/forceColor"), settings.forceColor());
    stored.setValue(QStringLiteral("speech/on"), settings.speechOn());
    stored.setValue(QStringLiteral("speech/voice"), settings.voicePreset());
    stored.setValue(QStringLiteral("display/commentOpacity"), display.opacityPercent());
    stored.setValue(QStringLiteral("display/displayArea"), display.area());
    stored.setValue(QStringLiteral("display/maxComments"), display.maxOnScreen());
    stored.setValue(QStringLiteral("display/commentOffset"), display.offsetSeconds());
    stored.setValue(QStringLiteral("filters/words"), filters.words());
    stored.setValue(QStringLiteral("filters/patterns"), filters.patterns());
    stored.setValue(QStringLiteral("filters/userIds"), filters.userIds());
    stored.setValue(QStringLiteral("filters/commands"), filters.commands());
    stored.setValue(QStringLiteral("files/video"), files.videoPath);
    stored.setValue(QStringLiteral("files/comments"), files.commentsPath);
    // QSettings holds changes back, so the write is forced here; without it, status would be read
    // before the file had been touched.
    stored.sync();
    if (stored.status() != QSettings::NoError) {
        m_problem = QStringLiteral("cannot write the settings to %1").arg(QDir::toNativeSeparators(m_path));
        std::fprintf(stderr, "%s\n", qPrintable(m_problem));
        return false;
    }
    return true;
}

void SettingsMemory::setAside(const QString& why)
{
    const QString aside = m_path + QStringLiteral(".bad");
    // rename refuses to replace an existing file, so an earlier .bad file goes first and only the
    // latest rejected one is kept.
    QFile::remove(aside);
    const bool moved = QFile::rename(m_path, aside);
    // If the rename failed, the message leaves out the new place and the file stays where it was.
    // The three values go in with one arg call, so a "%1" inside a path is not taken for a
    // placeholder.
    m_problem = QStringLiteral("settings %1 ignored (%2); the defaults are used%3")
                    .arg(QDir::toNativeSeparators(m_path), why,
                        moved ? QStringLiteral(", the file is kept as %1").arg(QDir::toNativeSeparators(aside))
                              : QString());
    std::fprintf(stderr, "%s\n", qPrintable(m_problem));
}

} // namespace lumaflux
