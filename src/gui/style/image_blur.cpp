/*
 * Approximates a Gaussian blur with three box blurs, each run along the rows and then the columns.
 * gaussian() converts the image, shrinks it for larger radii, copies it into a tightly packed
 * buffer and lets boxPass() bounce it between two buffers with the radii from boxRadiiForSigma().
 * The result is copied back and scaled up to the original size.
 */
#include "gui/style/image_blur.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of sigma.
std::array<int, 3> boxRadiiForSigma(qreal sigma)
{
    // Picks two neighbouring odd widths around the ideal one and how many passes use the smaller.
    // For sigma 3 the ideal is sqrt(37), about 6.08, so the widths are 5 and 7; m is 1.5 and
    // rounds to 2, giving radii 2, 2 and 3.
    constexpr int passes = 3;
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
                    / (-4.0 * lower - 4.0);
    const int smallerCount = static_cast<int>(std::round(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = std::max(0, ((i < smallerCount ? lower : upper) - 1) / 2);
    return radii;
}

// One box pass along rows (stride 1) or columns (stride = width), clamping at
// the edges. Works on four 8-bit channels packed in a 32-bit pixel.
void boxPass(const quint32 *in, quint32 *out, int lineCount, int lineLength, int lineStep, int pixelStep, int radius)
{
    // A zero radius still has to copy, because the next pass reads from `out`.
    if (radius <= 0) {
        for (int line = 0; line < lineCount; ++line)
            for (int i = 0; i < lineLength; ++i)
                out[line * lineStep + i * pixelStep] = in[line * lineStep + i * pixelStep];
        return;
    }
    const int window = 2 * radius + 1;
    for (int line = 0; line < lineCount; ++line) {
        const quint32 *src = in + line * lineStep;
        quint32 *dst = out + line * lineStep;
        auto at = [&](int i) { return src[std::clamp(i, 0, lineLength - 1) * pixelStep]; };
        // A running sum per channel makes the cost independent of the radius. With radius 1 the
        // values 0, 30, 60 start at 0+0+30 and give sums 30, 90, 150, so 10, 30, 50. `in` and
        // `out` must not overlap, as pixels behind the current one are read again when they leave
        // the window.
        std::array<int, 4> sum{};
        for (int i = -radius; i <= radius; ++i) {
            const quint32 p = at(i);
            for (int c = 0; c < 4; ++c)
                sum[c] += (p >> (8 * c)) & 0xff;
        }
        for (int i = 0; i < lineLength; ++i) {
            quint32 value = 0;
            // Adding half the window rounds to nearest; the mean can't exceed 255, so no channel
            // spills into the next.
            for (int c = 0; c < 4; ++c)
                value |= quint32((sum[c] + window / 2) / window) << (8 * c);
            dst[i * pixelStep] = value;
            const quint32 leaving = at(i - radius);
            const quint32 entering = at(i + radius + 1);
            for (int c = 0; c < 4; ++c)
                sum[c] += int((entering >> (8 * c)) & 0xff) - int((leaving >> (8 * c)) & 0xff);
        }
    }
}

} // namespace

namespace ImageBlur {

QImage gaussian(const QImage &image, qreal radius)
{
    if (image.isNull())
        return image;
    const QSize fullSize = image.size();
    QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0.5)
        return work;

    // Blur a smaller copy for large radii: the result has no detail finer
    // than the radius anyway.
    const qreal scale = std::clamp(radius / 6.0, 1.0, 6.0);
    if (scale > 1.0) {
        const QSize small(std::max(1, qRound(fullSize.width() / scale)), std::max(1, qRound(fullSize.height() / scale)));
        work = work.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The sigma shrinks with the image: radius 12 gives scale 2 and sigma 3, radius 60 gives the
    // capped scale 6 and sigma 5.
    const qreal sigma = radius / scale / 2.0;
    const int width = work.width();
    const int height = work.height();
    std::vector<quint32> buffer(static_cast<size_t>(width) * height);
    // Taken after the scaling, which replaces the pixel data.
    auto *pixels = reinterpret_cast<quint32 *>(work.bits());
    const int stride = static_cast<int>(work.bytesPerLine() / 4);
    std::vector<quint32> packed(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + y * stride, width, packed.data() + static_cast<size_t>(y) * width);

    // Rows go from packed to buffer and columns back again, so every round ends with its result in
    // packed.
    for (const int r : boxRadiiForSigma(sigma)) {
        boxPass(packed.data(), buffer.data(), height, width, width, 1, r);
        boxPass(buffer.data(), packed.data(), width, height, 1, width, r);
    }
    for (int y = 0; y < height; ++y)
        std::copy_n(packed.data() + static_cast<size_t>(y) * width, width, pixels + y * stride);

    if (work.size() != fullSize)
        work = work.scaled(fullSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return work;
}

} // namespace ImageBlur
