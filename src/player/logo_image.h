#pragma once
// The title logo as the header and the title card show it: scaled to a given
// height, colour-inverted (the black art turns white, the white fill black)
// and lit by a white glow, a drop shadow without offset.
#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

#include <optional>

namespace lumaflux {

struct LogoLook {
    int height = 40;    // logical pixels
    qreal glowBlur = 6; // blur radius in logical pixels (the shadow's sigma is half of it)
    QColor glow{255, 255, 255, 77};
};

// The header's and the title card's looks, by name ("header", "title").
std::optional<LogoLook> logoLookNamed(const QString& name);

// logo scaled to look.height * scale device pixels, inverted and glowing. The
// result has a margin on every side for the glow to spread into: its size is
// the scaled logo's plus 2 * ceil(1.5 * glowBlur * scale).
QImage invertedGlowingLogo(const QImage& logo, const LogoLook& look, qreal scale);

// Serves "image://logo/LOOK/HEIGHT/SCALE": the logo file in LOOK's glow at
// HEIGHT logical pixels for a screen of SCALE device pixels per logical one.
// A missing or broken logo file, or an id it cannot read, gives no image, so
// that the views show their text instead.
class LogoImageProvider : public QQuickImageProvider {
public:
    explicit LogoImageProvider(QString logoFile = QStringLiteral(":/lumaflux/assets/title.png"));
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QString m_logoFile;
};

} // namespace lumaflux
