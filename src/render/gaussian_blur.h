#pragma once
// Gaussian blur of an 8-bit alpha mask, for text shadows and glows
// (three box blurs, within a few percent of the true Gaussian).
#include <QImage>

namespace lumaflux {

// Blurs an Alpha8 image in place with the given standard deviation (pixels).
// The mask should have room around its content (about 3 sigma).
void gaussianBlurAlpha(QImage& alpha8, double sigma);

// Room to leave around a shape so that its blur is not cut off.
int blurPadding(double sigma);

} // namespace lumaflux
