/*
 * Holds the viewer settings in m_values and translates between them and the strings and numbers
 * the controls use. The setters hand a field, its new value and its change signal to assign; enum
 * settings arrive as names and are converted first, while speed, outline width and colour are
 * normalised. Font loading runs in two halves: loadFontFile reads the bytes on a pool thread, then
 * a queued call brings them to applyLoadedFont on this object's thread, which registers the font
 * and updates customFontFamily.
 */
#include "player/settings_controller.h"

#include "player/assign_setting.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace lumaflux {

namespace {

// Builds the list behind the option properties: one map per choice, with the string to store under
// "value" and the text to show under "label". The literals hold Japanese text and emoji, hence
// fromUtf8.
QVariantList options(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QVariantList list;
    for (const auto& [value, label] : pairs)
        list.append(QVariantMap{
            {QStringLiteral("value"), QString::fromUtf8(value)}, {QStringLiteral("label"), QString::fromUtf8(label)}});
    return list;
}

} // namespace

SettingsController::SettingsController(QObject* parent)
    : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void SettingsController::setMyUserId(const QString& v)
{
    assign(m_values.myUserId, v, &SettingsController::myUserIdChanged, this);
}
void SettingsController::setMyPremium(bool v)
{
    assign(m_values.myPremium, v, &SettingsController::myPremiumChanged, this);
}
void SettingsController::setFontMode(const QString& v)
{
    // The name is turned into its enum value here and back into a name by the getter, so a new
    // mode needs both conversions as well as an entry in fontModeOptions. Outline style and text
    // effect work the same way.
    assign(m_values.fontMode, fontModeFromName(v), &SettingsController::fontModeChanged, this);
}
void SettingsController::setFont(const QString& v)
{
    assign(m_values.font, v, &SettingsController::fontChanged, this);
}
void SettingsController::setOutlineStyle(const QString& v)
{
    assign(m_values.outlineStyle, outlineStyleFromName(v), &SettingsController::outlineStyleChanged, this);
}
void SettingsController::setTextEffect(const QString& v)
{
    assign(m_values.textEffect, textEffectFromName(v), &SettingsController::textEffectChanged, this);
}
void SettingsController::setCommandText(const QString& v)
{
    assign(m_values.commandText, v, &SettingsController::commandTextChanged, this);
}
void SettingsController::setForceColor(bool v)
{
    assign(m_values.forceColor, v, &SettingsController::forceColorChanged, this);
}
void SettingsController::setChatIdAsName(bool v)
{
    assign(m_values.chatIdAsName, v, &SettingsController::chatIdAsNameChanged, this);
}
void SettingsController::setSpeechOn(bool v)
{
    assign(m_values.speechOn, v, &SettingsController::speechOnChanged, this);
}
void SettingsController::setVoicePreset(const QString& v)
{
    assign(m_values.voicePreset, v, &SettingsController::voicePresetChanged, this);
}

// Goes through the setters, so bound controls get their signals as they would for a user's change.
// Enum values are turned into names only because the setters take names. A new setting has to be
// added here too, or a reset will leave it as it was.
void SettingsController::resetToDefaults()
{
    const ViewerSettings start;
    setMyUserId(start.myUserId);
    setMyPremium(start.myPremium);
    setCommandText(start.commandText);
    setChatIdAsName(start.chatIdAsName);
    setFontMode(fontModeName(start.fontMode));
    setFont(start.font);
    setCommentSpeed(start.commentSpeed);
    setOutlineWidth(start.outlineWidth);
    setOutlineStyle(outlineStyleName(start.outlineStyle));
    setTextEffect(textEffectName(start.textEffect));
    setDefaultColor(start.defaultColor);
    setForceColor(start.forceColor);
    setSpeechOn(start.speechOn);
    setVoicePreset(start.voicePreset);
}

void SettingsController::setCommentSpeed(double value)
{
    // Rounded to the grid first, then limited: 1.26 becomes 12.6, 13 and finally 1.3, while 2.34
    // becomes 2.3 and then 2.0.
    const double snapped = std::clamp(std::round(value * 10) / 10, 0.5, 2.0);
    assign(m_values.commentSpeed, snapped, &SettingsController::commentSpeedChanged, this);
}

void SettingsController::setOutlineWidth(int value)
{
    assign(m_values.outlineWidth, std::clamp(value, 0, 16), &SettingsController::outlineWidthChanged, this);
}

void SettingsController::setDefaultColor(const QString& value)
{
    const QColor color = QColor::fromString(value);
    // Text that is no colour leaves the current one in place and emits nothing.
    if (!color.isValid())
        return;
    // Colour names and other hex forms end up in one spelling, and any alpha is dropped: both
    // "red" and "#80FF0000" are stored as "#ff0000".
    assign(m_values.defaultColor, color.name(QColor::HexRgb).toLower(), &SettingsController::defaultColorChanged, this);
}

QString SettingsController::speedText() const
{
    return QString::number(m_values.commentSpeed, 'f', 1) + u'x';
}

QString SettingsController::outlineText() const
{
    return QString::number(m_values.outlineWidth) + QStringLiteral("px");
}

QString SettingsController::previewName() const
{
    return u'@' + (m_values.myUserId.isEmpty() ? QStringLiteral("user") : m_values.myUserId);
}

QVariantList SettingsController::fontModeOptions()
{
    return options({{"preset", "従来方式 (セレクト)"}, {"file", "📁 フォントファイル指定"}});
}

QVariantList SettingsController::fontOptions()
{
    // Each value after "auto" is a comma-separated family list with a generic or fallback family
    // at its end. The whole string is what setFont stores and what the settings file keeps, so
    // rewording one means a saved choice no longer matches its entry.
    return options({
        {"auto", "標準（実機ベクシロ同様・OS自動判定）"},
        {"'Yu Kyokasho', '游教科書体', sans-serif", "游教科書体"},
        {"'MS PGothic', 'ＭＳ Ｐゴシック', sans-serif", "ＭＳ Ｐゴシック"},
        {"'Meiryo', 'メイリオ', sans-serif", "メイリオ"},
        {"'Yu Gothic', '遊ゴシック', sans-serif", "遊ゴシック"},
        {"'Yu Mincho', '游明朝', serif", "游明朝"},
        {"'Hiragino Kaku Gothic ProN', 'ヒラギノ角ゴ ProN', 'Hiragino Sans', sans-serif", "ヒラギノ角ゴ (Mac)"},
        {"Impact, sans-serif", "Impact"},
        {"'HG創英角ﾎﾟｯﾌ体', sans-serif", "POP体"},
    });
}

QVariantList SettingsController::outlineStyleOptions()
{
    return options(
        {{"normal", "通常 (黒縁)"}, {"glow", "ネオン発光"}, {"double", "ダブル縁取り"}, {"shadow", "ドロップシャドウ"}});
}

QVariantList SettingsController::textEffectOptions()
{
    return options({
        {"none", "なし"},
        {"rainbow", "🌈 レインボー(グラデ)"},
        {"typewriter", "⌨ タイプライター風"},
        {"bounce", "⚽ バウンス"},
        {"rotate", "🔄 回転"},
        {"shake", "📳 震え"},
        {"pulse", "💗 拡大縮小"},
        {"wave", "🌊 波打ち(文字ごと)"},
        {"blink", "⚡ 点滅"},
        {"glitch", "👾 グリッチ"},
        {"neon", "💡 ネオン明滅"},
        {"zoomin", "🔍 ズームイン"},
        {"fadein", "🌫 フェードイン"},
        {"allaround", "☄ 4方向から飛んで来る"},
        {"allaround360", "🌀 360°全方位から直進飛来"},
    });
}

QVariantList SettingsController::voiceOptions()
{
    // SettingsMemory::restore accepts just "0" to "4" for the voice; a further voice added here
    // would be saved but not restored until that check is widened.
    return options({{"0", "音声1 (標準)"}, {"1", "音声2 (高音)"}, {"2", "音声3 (低音)"}, {"3", "音声4 (高速)"},
        {"4", "音声5 (ランダム)"}});
}

void SettingsController::loadFontFile(const QString& path)
{
    if (path.isEmpty())
        return; // the chooser was cancelled
    // The stamp is taken when the file is chosen, before the read, and m_now is called on the
    // caller's thread rather than in the pool.
    const qint64 stamp = m_now();
    const QString fileName = QFileInfo(path).fileName();
    QPointer<SettingsController> self(this);
    QThreadPool::globalInstance()->start([self, path, fileName, stamp] {
        QFile file(path);
        // A file that cannot be opened gives empty bytes, which applyLoadedFont reports in the
        // same way as data that is not a font.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QMetaObject::invokeMethod(
            self,
            [self, bytes, fileName, stamp] {
                if (self)
                    self->applyLoadedFont(bytes, fileName, stamp);
            },
            Qt::QueuedConnection);
    });
}

// On failure the previously loaded family stays in use. Success does not switch the font mode; it
// just makes the new family available.
void SettingsController::applyLoadedFont(const QByteArray& bytes, const QString& fileName, qint64 stamp)
{
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        emit fontLoadFailed(QStringLiteral("フォントファイルの読み込みに失敗しました。"));
        return;
    }
    // The face is known to the program under its own name: the loaded font's
    // family stands in for it wherever the name is asked for.
    const QString name = QStringLiteral("CustomFont_%1").arg(stamp);
    // insertSubstitutions adds to whatever a name already stands for, so a name per load keeps a
    // newly chosen font from queueing behind an earlier one. A stamp of 1700000000000 gives
    // CustomFont_1700000000000.
    QFont::insertSubstitutions(name, families);
    m_values.customFontFamily = u'\'' + name + QStringLiteral("', sans-serif");
    // Sent before fontLoaded, so a handler of the success message already reads the new family.
    emit customFontFamilyChanged();
    emit fontLoaded(QStringLiteral("フォント「%1」の読み込みに成功しました！").arg(fileName));
}

} // namespace lumaflux
