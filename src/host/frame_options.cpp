/*
 * Turns one frame option and its value into a change of the viewer settings or the picture size.
 * applyFrameOption picks the branch by name, checks the value, and assigns only after the check
 * has passed, so a refused value leaves settings and size as they were. The helpers supply the
 * strict number reading and the list of effects shown in an error.
 */
#include "host/frame_options.h"

#include "render/text_effects.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace lumaflux {

QString textEffectNameList()
{
    QStringList names;
    // Relies on the effects being numbered without gaps from None to AllAround360; one placed
    // outside that range would be missing from the list.
    for (int effect = int(TextEffect::None); effect <= int(TextEffect::AllAround360); ++effect)
        names << textEffectName(TextEffect(effect));
    return names.join(QStringLiteral(", "));
}

bool readOptionNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// The result tells whether the name is known, not whether the value was good: a bad value also
// returns true, with the reason in error. error is not touched on success, so pass it in empty to
// tell the two apart.
bool applyFrameOption(const QString& name, const QString& value, ViewerSettings& settings, QSize& size, QString& error)
{
    auto failOption = [&](const QString& message) {
        error = message;
        return true;
    };
    double number = 0;
    if (name == u"--size") {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
        const QRegularExpressionMatch m = pattern.match(value);
        // No match leaves 0, which the range test refuses together with a typed 0. "1280x720"
        // gives 1280 and 720; "9000x720" matches the pattern but exceeds 8192. Five digits at most
        // keep toInt from overflowing.
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (w < 1 || h < 1 || w > 8192 || h > 8192)
            return failOption(QStringLiteral("--size needs WIDTHxHEIGHT, each 1 to 8192"));
        size = QSize(w, h);
    } else if (name == u"--speed") {
        if (!readOptionNumber(value, number) || number < 0.5 || number > 2.0)
            return failOption(QStringLiteral("--speed needs a number from 0.5 to 2.0"));
        settings.commentSpeed = number;
    } else if (name == u"--outline-width") {
        bool ok = false;
        const int width = value.toInt(&ok);
        if (!ok || width < 0 || width > 16)
            return failOption(QStringLiteral("--outline-width needs a whole number from 0 to 16"));
        settings.outlineWidth = width;
    } else if (name == u"--outline") {
        // The words are checked here because the conversion below returns a style and no sign of
        // failure.
        if (value != u"normal" && value != u"glow" && value != u"double" && value != u"shadow")
            return failOption(QStringLiteral("--outline must be normal, glow, double or shadow"));
        settings.outlineStyle = outlineStyleFromName(value);
    } else if (name == u"--effect") {
        // The name is turned into an effect and back; a word that does not come back unchanged is
        // refused, which also makes the spelling exact.
        if (textEffectName(textEffectFromName(value)) != value)
            return failOption(QStringLiteral("unknown --effect %1 (the effects: %2)").arg(value, textEffectNameList()));
        settings.textEffect = textEffectFromName(value);
    } else if (name == u"--color") {
        static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        if (!hex.match(value).hasMatch())
            return failOption(QStringLiteral("--color needs a colour as #rrggbb"));
        // Stored in lower case, so "#FFAA00" becomes "#ffaa00".
        settings.defaultColor = value.toLower();
    } else if (name == u"--font") {
        if (value.trimmed().isEmpty())
            return failOption(QStringLiteral("--font needs a font-family list"));
        settings.font = value;
    } else if (name == u"--force-color") {
        // A plain switch: value is ignored.
        settings.forceColor = true;
    } else if (name == u"--comment-opacity") {
        bool ok = false;
        const int percent = value.toInt(&ok);
        if (!ok || percent < kMinCommentOpacityPercent || percent > 100)
            return failOption(QStringLiteral("--comment-opacity needs a whole percentage from 10 to 100"));
        settings.display.opacityPercent = percent;
    } else if (name == u"--display-area") {
        const std::optional<DisplayArea> area = displayAreaFromName(value);
        if (!area)
            return failOption(QStringLiteral("--display-area must be %1").arg(displayAreaNames().join(u", ")));
        settings.display.area = *area;
    } else if (name == u"--max-comments") {
        bool ok = false;
        const int count = value.toInt(&ok);
        if (!ok || count < 0 || count > kMaxOnScreenLimit)
            return failOption(
                QStringLiteral("--max-comments needs a whole number from 0 (no cap) to %1").arg(kMaxOnScreenLimit));
        settings.display.maxOnScreen = count;
    } else if (name == u"--comment-offset") {
        // The limit applies to both signs, so an offset may shift the comments either way.
        if (!readOptionNumber(value, number) || std::abs(number) > kMaxCommentOffsetSeconds)
            return failOption(QStringLiteral("--comment-offset needs seconds from -60 to 60"));
        settings.display.offsetSeconds = boundedOffsetSeconds(number);
    } else {
        // Not a frame option: nothing has been changed, and the caller can try the name elsewhere.
        return false;
    }
    return true;
}

} // namespace lumaflux
