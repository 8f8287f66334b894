#include "app/services/live/live_box_blur.h"

#include <QImage>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// One box pass of radius r along rows or columns.
void boxBlurPass(QImage& img, int r, bool horizontal)
{
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int window = 2 * r + 1;
    std::vector<QRgb> src(static_cast<size_t>(len));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i)
            src[size_t(i)] = at(i);
        std::array<qint64, 4> sum{0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len)
                return;
            const QRgb v = src[size_t(i)];
            sum[0] += sign * qint64(qAlpha(v));
            sum[1] += sign * qint64(qRed(v));
            sum[2] += sign * qint64(qGreen(v));
            sum[3] += sign * qint64(qBlue(v));
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        for (int i = 0; i < len; ++i) {
            at(i) = qRgba(int(sum[1] / window), int(sum[2] / window), int(sum[3] / window), int(sum[0] / window));
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

} // namespace

int LiveBoxBlur::radiusFor(double sigma)
{
    if (!std::isfinite(sigma) || !(sigma > 0))
        return 0;
    const double s = std::min(sigma, 1e5);
    return int(std::lround((std::sqrt(4 * s * s + 1) - 1) / 2));
}

void LiveBoxBlur::blur(QImage& image, int radius)
{
    if (image.isNull() || radius < 1)
        return;
    const int r = std::min(radius, std::max(image.width(), image.height()));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(image, r, true);
        boxBlurPass(image, r, false);
    }
}
