#pragma once
// The viewer settings of the title screen: every control's value with its
// default and range, the live read-outs, the preview line, and font-file
// loading. Nothing is saved: each start begins from the defaults.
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
    Q_PROPERTY(QString myUserId MEMBER m_myUserId WRITE setMyUserId NOTIFY myUserIdChanged)
    Q_PROPERTY(bool myPremium MEMBER m_myPremium WRITE setMyPremium NOTIFY myPremiumChanged)
    Q_PROPERTY(QString fontMode MEMBER m_fontMode WRITE setFontMode NOTIFY fontModeChanged)
    Q_PROPERTY(QString font MEMBER m_font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double commentSpeed MEMBER m_commentSpeed WRITE setCommentSpeed NOTIFY commentSpeedChanged)
    Q_PROPERTY(int outlineWidth MEMBER m_outlineWidth WRITE setOutlineWidth NOTIFY outlineWidthChanged)
    Q_PROPERTY(QString outlineStyle MEMBER m_outlineStyle WRITE setOutlineStyle NOTIFY outlineStyleChanged)
    Q_PROPERTY(QString textEffect MEMBER m_textEffect WRITE setTextEffect NOTIFY textEffectChanged)
    Q_PROPERTY(QString commandText MEMBER m_commandText WRITE setCommandText NOTIFY commandTextChanged)
    Q_PROPERTY(QString defaultColor MEMBER m_defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(bool forceColor MEMBER m_forceColor WRITE setForceColor NOTIFY forceColorChanged)
    Q_PROPERTY(bool chatIdAsName MEMBER m_chatIdAsName WRITE setChatIdAsName NOTIFY chatIdAsNameChanged)
    Q_PROPERTY(QString customFontFamily READ customFontFamily NOTIFY customFontFamilyChanged)
    Q_PROPERTY(bool speechOn MEMBER m_speechOn WRITE setSpeechOn NOTIFY speechOnChanged)
    Q_PROPERTY(QString voicePreset MEMBER m_voicePreset WRITE setVoicePreset NOTIFY voicePresetChanged)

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
    void setCommentSpeed(double value);   // kept on the 0.1 grid within 0.5 to 2.0
    void setOutlineWidth(int value);      // kept within 0 to 16
    void setOutlineStyle(const QString& value);
    void setTextEffect(const QString& value);
    void setCommandText(const QString& value);
    void setDefaultColor(const QString& value); // kept as lower-case #rrggbb
    void setForceColor(bool value);
    void setChatIdAsName(bool value);
    void setSpeechOn(bool value);
    void setVoicePreset(const QString& value);

    QString myUserId() const { return m_myUserId; }
    bool myPremium() const { return m_myPremium; }
    QString fontMode() const { return m_fontMode; }
    QString font() const { return m_font; }
    double commentSpeed() const { return m_commentSpeed; }
    int outlineWidth() const { return m_outlineWidth; }
    QString outlineStyle() const { return m_outlineStyle; }
    QString textEffect() const { return m_textEffect; }
    QString commandText() const { return m_commandText; }
    QString defaultColor() const { return m_defaultColor; }
    bool forceColor() const { return m_forceColor; }
    bool chatIdAsName() const { return m_chatIdAsName; }
    QString customFontFamily() const { return m_customFontFamily; }
    bool speechOn() const { return m_speechOn; }
    QString voicePreset() const { return m_voicePreset; }

    QString speedText() const;   // "1.0x"
    QString outlineText() const; // "5px"
    QString previewName() const; // "@" and the user id, or "@user" when empty
    bool fileFontShown() const { return m_fontMode == u"file"; }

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

    QString m_myUserId = QStringLiteral("my_user");
    bool m_myPremium = true;
    QString m_fontMode = QStringLiteral("preset");
    QString m_font = QStringLiteral("auto");
    double m_commentSpeed = 1.0;
    int m_outlineWidth = 5;
    QString m_outlineStyle = QStringLiteral("normal");
    QString m_textEffect = QStringLiteral("none");
    QString m_commandText;
    QString m_defaultColor = QStringLiteral("#ffffff");
    bool m_forceColor = false;
    bool m_chatIdAsName = true;
    QString m_customFontFamily;
    bool m_speechOn = false;
    QString m_voicePreset = QStringLiteral("0");
    std::function<qint64()> m_now;
};

} // namespace lumaflux
