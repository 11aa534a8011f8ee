#pragma once

#include <QImage>

namespace ImageBlur {

// A Gaussian blur of `image` with the given radius (about two standard
// deviations), edges clamped. Returns a premultiplied ARGB image of the same
// size. Large radii work on a downscaled copy, which the blur makes invisible.
QImage gaussian(const QImage &image, qreal radius);

} // namespace ImageBlur
