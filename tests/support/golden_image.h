#pragma once
// Pictures compared with stored ones in the source tree. TARNWICK_UPDATE_GOLDEN=1 writes
// the stored ones anew (look at them before committing them).

#include <QImage>
#include <QString>

#include <cstdlib>

#include "support/test_paths.h"

namespace testsupport {

// The mean absolute difference per channel (alpha included, 0..255) between `actual` and
// <source tree>/<folder>/<name>.png; 255 when the sizes differ or nothing is stored.
// Fonts may move an edge pixel, never the picture, so callers allow a small mean.
inline double goldenImageDifference(const char* folder, const QString& name, const QImage& actual)
{
    const QString path = QString::fromStdString((sourceDir() / folder).string()) + QLatin1Char('/') + name
                         + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN"))
        actual.save(path);
    const QImage want = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const QImage got = actual.convertToFormat(QImage::Format_ARGB32);
    if (want.isNull() || want.size() != got.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
                   + std::abs(qAlpha(a) - qAlpha(b));
        }
    return sum / (4.0 * got.width() * got.height());
}

} // namespace testsupport
