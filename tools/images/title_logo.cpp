#include "title_logo.h"

#include "pixel_capitals.h"
#include "pixel_text.h"

#include <QPainter>
#include <QPainterPath>

namespace lumaflux {

namespace {

const QColor kInk(0, 0, 0);
const QColor kPaper(255, 255, 255);

// The set's geometry, in image pixels.
constexpr qreal kLine = 84; // the thick outline
const QRectF kBody(90, 390, 1220, 800);
const QRectF kScreen(230, 520, 940, 540);

void drawTelevision(QPainter& p)
{
    const QPen outline(kInk, kLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Antennas: a V standing on the top of the body, with round tips.
    p.setPen(outline);
    const qreal top = kBody.top();
    p.drawLine(QPointF(600, top), QPointF(380, 90));
    p.drawLine(QPointF(800, top), QPointF(1020, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(380, 90), 62, 62);
    p.drawEllipse(QPointF(1020, 90), 62, 62);

    // Two short black feet under the body; the body drawn next covers their tops.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(260, 1100, 240, 240), 50, 50);
    p.drawRoundedRect(QRectF(900, 1100, 240, 240), 50, 50);

    p.setPen(outline);
    p.setBrush(kPaper);
    p.drawRoundedRect(kBody, 130, 130);
    p.setPen(QPen(kInk, kLine * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(kScreen, 90, 90);

    // The face: two round dot eyes and a small triangular mouth.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const qreal midX = kScreen.center().x();
    p.drawEllipse(QPointF(midX - 190, 740), 62, 62);
    p.drawEllipse(QPointF(midX + 190, 740), 62, 62);
    QPainterPath mouth;
    mouth.moveTo(midX, 830);
    mouth.lineTo(midX + 70, 930);
    mouth.lineTo(midX - 70, 930);
    mouth.closeSubpath();
    p.setPen(QPen(kInk, 24, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mouth);
}

// The two lines of text, their inked rows stacked with a gap and centred on
// the body: the katakana name from the DotGothic16 face, the Latin line in
// the 5 x 7 capitals.
void drawName(QPainter& p, const QString& family)
{
    constexpr int kKanaDot = 26;
    constexpr int kLatinDot = 24;
    constexpr int kGap = 110;
    constexpr int kLeft = 1500;
    const DotGrid kana = rasteriseDots(family, 16, QStringLiteral("ルマフラックスメーカー"));
    const DotGrid latin = capitalDots("LUMAFLUX SIMULATOR", CapitalsSize::Large5x7);
    const auto [kanaFirst, kanaLast] = kana.inkRows();
    const auto [latinFirst, latinLast] = latin.inkRows();
    const int kanaInk = (kanaLast - kanaFirst + 1) * kKanaDot;
    const int latinInk = (latinLast - latinFirst + 1) * kLatinDot;
    const int top = int(kBody.center().y()) - (kanaInk + kGap + latinInk) / 2;
    drawDots(p, kana, QPointF(kLeft, top - kanaFirst * kKanaDot), kKanaDot, kInk);
    drawDots(p, latin, QPointF(kLeft + kKanaDot, top + kanaInk + kGap - latinFirst * kLatinDot), kLatinDot, kInk);
}

} // namespace

QImage makeTitleLogo()
{
    const QString family = dotGothicFamily();
    if (family.isEmpty())
        return {};
    QImage image(kTitleLogoWidth, kTitleLogoHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawTelevision(p);
    drawName(p, family);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace lumaflux
