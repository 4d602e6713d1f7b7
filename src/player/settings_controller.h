#pragma once
// The viewer settings of the title screen: every control's value (kept in one
// ViewerSettings value, with its ranges), the live read-outs, the preview line,
// and font-file loading. Nothing is saved: each start begins from the defaults.
#include "render/viewer_settings.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lumaflux {

class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player")
    Q_PROPERTY(QString myUserId READ myUserId WRITE setMyUserId NOTIFY myUserIdChanged)
    Q_PROPERTY(bool myPremium READ myPremium WRITE setMyPremium NOTIFY myPremiumChanged)
    Q_PROPERTY(QString fontMode READ fontMode WRITE setFontMode NOTIFY fontModeChanged)
    Q_PROPERTY(QString font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double commentSpeed READ commentSpeed WRITE setCommentSpeed NOTIFY commentSpeedChanged)
    Q_PROPERTY(int outlineWidth READ outlineWidth WRITE setOutlineWidth NOTIFY outlineWidthChanged)
    Q_PROPERTY(QString outlineStyle READ outlineStyle WRITE setOutlineStyle NOTIFY outlineStyleChanged)
    Q_PROPERTY(QString textEffect READ textEffect WRITE setTextEffect NOTIFY textEffectChanged)
    Q_PROPERTY(QString commandText READ commandText WRITE setCommandText NOTIFY commandTextChanged)
    Q_PROPERTY(QString defaultColor READ defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(bool forceColor READ forceColor WRITE setForceColor NOTIFY forceColorChanged)
    Q_PROPERTY(bool chatIdAsName READ chatIdAsName WRITE setChatIdAsName NOTIFY chatIdAsNameChanged)
    Q_PROPERTY(QString customFontFamily READ customFontFamily NOTIFY customFontFamilyChanged)
    Q_PROPERTY(bool speechOn READ speechOn WRITE setSpeechOn NOTIFY speechOnChanged)
    Q_PROPERTY(QString voicePreset READ voicePreset WRITE setVoicePreset NOTIFY voicePresetChanged)

    Q_PROPERTY(QString speedText READ speedText NOTIFY commentSpeedChanged)
    Q_PROPERTY(QString outlineText READ outlineText NOTIFY outlineWidthChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY myUserIdChanged)
    Q_PROPERTY(bool fileFontShown READ fileFontShown NOTIFY fontModeChanged)

    Q_PROPERTY(QVariantList fontModeOptions READ fontModeOptions CONSTANT)
    Q_PROPERTY(QVariantList fontOptions READ fontOptions CONSTANT)
    Q_PROPERTY(QVariantList outlineStyleOptions READ outlineStyleOptions CONSTANT)
    Q_PROPERTY(QVariantList textEffectOptions READ textEffectOptions CONSTANT)
    Q_PROPERTY(QVariantList voiceOptions READ voiceOptions CONSTANT)

public:
    explicit SettingsController(QObject* parent = nullptr);

    void setMyUserId(const QString& value);
    void setMyPremium(bool value);
    void setFontMode(const QString& value);
    void setFont(const QString& value);
    void setCommentSpeed(double value); // kept on the 0.1 grid within 0.5 to 2.0
    void setOutlineWidth(int value);    // kept within 0 to 16
    void setOutlineStyle(const QString& value);
    void setTextEffect(const QString& value);
    void setCommandText(const QString& value);
    void setDefaultColor(const QString& value); // kept as lower-case #rrggbb
    void setForceColor(bool value);
    void setChatIdAsName(bool value);
    void setSpeechOn(bool value);
    void setVoicePreset(const QString& value);

    // Every setting back to its start value (a font file already loaded stays
    // known, but the preset list is used again).
    void resetToDefaults();

    // Everything at once, as the renderer reads it.
    const ViewerSettings& values() const { return m_values; }

    QString myUserId() const { return m_values.myUserId; }
    bool myPremium() const { return m_values.myPremium; }
    QString fontMode() const { return fontModeName(m_values.fontMode); }
    QString font() const { return m_values.font; }
    double commentSpeed() const { return m_values.commentSpeed; }
    int outlineWidth() const { return m_values.outlineWidth; }
    QString outlineStyle() const { return outlineStyleName(m_values.outlineStyle); }
    QString textEffect() const { return textEffectName(m_values.textEffect); }
    QString commandText() const { return m_values.commandText; }
    QString defaultColor() const { return m_values.defaultColor; }
    bool forceColor() const { return m_values.forceColor; }
    bool chatIdAsName() const { return m_values.chatIdAsName; }
    QString customFontFamily() const { return m_values.customFontFamily; }
    bool speechOn() const { return m_values.speechOn; }
    QString voicePreset() const { return m_values.voicePreset; }

    QString speedText() const;   // "1.0x"
    QString outlineText() const; // "5px"
    QString previewName() const; // "@" and the user id, or "@user" when empty
    bool fileFontShown() const { return m_values.fontMode == FontMode::File; }

    static QVariantList fontModeOptions();
    static QVariantList fontOptions();
    static QVariantList outlineStyleOptions();
    static QVariantList textEffectOptions();
    static QVariantList voiceOptions();

    // Reads and registers a font file away from the interface thread; ends in
    // fontLoaded (success message) or fontLoadFailed (failure message).
    Q_INVOKABLE void loadFontFile(const QString& path);
    // The clock for the family name, replaceable in tests.
    void setMillisecondsSinceEpoch(std::function<qint64()> now) { m_now = std::move(now); }

signals:
    void myUserIdChanged();
    void myPremiumChanged();
    void fontModeChanged();
    void fontChanged();
    void commentSpeedChanged();
    void outlineWidthChanged();
    void outlineStyleChanged();
    void textEffectChanged();
    void commandTextChanged();
    void defaultColorChanged();
    void forceColorChanged();
    void chatIdAsNameChanged();
    void customFontFamilyChanged();
    void speechOnChanged();
    void voicePresetChanged();
    void fontLoaded(const QString& message);
    void fontLoadFailed(const QString& message);

private:
    void applyLoadedFont(const QByteArray& bytes, const QString& fileName, qint64 stamp);

    ViewerSettings m_values;
    std::function<qint64()> m_now;
};

} // namespace lumaflux
