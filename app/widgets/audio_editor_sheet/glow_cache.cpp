/*
 * Renders blurred lines and discs into small images and keeps them for later draws. The two public
 * calls turn a look into an integer key; on a miss the shape is computed as coverage values,
 * blurred with a normal curve whose weights add up to 1, and only then coloured. Images are never
 * dropped from the cache, so the returned references stay valid while the program runs.
 */
#include "app/widgets/audio_editor_sheet/glow_cache.h"

#include <QPainter>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

using GlowKey = std::tuple<int, QRgb, int, int>; // kind, colour, size x 100, sigma x 100

// The cached glow of `key`, made by `make` the first time.
template <typename Make>
const QImage& cachedGlow(const GlowKey& key, Make make)
{
    // A map does not move its entries when it grows, so references handed out earlier survive
    // later insertions. The static belongs to one instantiation, and since each caller passes its
    // own lambda type, lines and discs have separate maps.
    static std::map<GlowKey, QImage> images;
    if (auto it = images.find(key); it != images.end())
        return it->second;
    return images[key] = make();
}

std::vector<double> glowGaussianKernel(double sigma)
{
    // Three sigmas hold nearly all of the curve: sigma 4 gives radius 12 and 25 weights. Sigma
    // must be above 0, because the exponent divides by it.
    const int radius = int(std::ceil(3 * sigma));
    std::vector<double> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += k[size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& v : k)
        v /= sum;
    return k;
}

// Blurs one row of coverage values in place.
std::vector<double> glowBlurRow(const std::vector<double>& row, const std::vector<double>& kernel)
{
    const int radius = int(kernel.size() / 2);
    // The result goes to a second row, since later pixels still need their neighbours unblurred.
    // Positions outside the row count as empty, which is why callers add a margin of one kernel
    // radius.
    std::vector<double> out(row.size(), 0);
    for (int x = 0; x < int(row.size()); ++x)
        for (int i = -radius; i <= radius; ++i) {
            const int from = x + i;
            if (from >= 0 && from < int(row.size()))
                out[size_t(x)] += row[size_t(from)] * kernel[size_t(i + radius)];
        }
    return out;
}

QImage glowImageFromCoverage(const std::vector<std::vector<double>>& rows, const QColor& colour)
{
    const int h = int(rows.size());
    const int w = h ? int(rows.front().size()) : 0;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(rows[size_t(y)][size_t(x)], 0.0, 1.0) * colour.alphaF();
            // The colour's own alpha scales the coverage: alpha 120 at coverage 0.5 gives 60.
            // setPixel() stores the value as given, so it must be premultiplied to suit the image
            // format.
            const QColor c(colour.red(), colour.green(), colour.blue(), int(std::lround(a * 255)));
            img.setPixel(x, y, qPremultiply(c.rgba()));
        }
    return img;
}

QImage makeLineGlow(const QColor& colour, double width, double sigma)
{
    const auto kernel = glowGaussianKernel(sigma);
    const int margin = int(kernel.size() / 2);
    const int half = int(std::ceil(width / 2)) + margin;
    // The odd size leaves one middle pixel for the line's centre. Width 2 with sigma 4 gives half
    // = 1 + 12 = 13, so 27 pixels centred on pixel 13.
    const int size = 2 * half + 1;
    const double centre = half;
    std::vector<double> row(size_t(size), 0);
    for (int x = 0; x < size; ++x) {
        // Coverage of pixel x by a box of `width` centred on the middle pixel.
        const double lo = std::max(double(x) - 0.5, centre - width / 2);
        const double hi = std::min(double(x) + 0.5, centre + width / 2);
        // In that example the box runs from 12 to 14, so pixels 12, 13 and 14 get 0.5, 1 and 0.5;
        // pixels outside it come out negative and become 0.
        row[size_t(x)] = std::max(0.0, hi - lo);
    }
    return glowImageFromCoverage({glowBlurRow(row, kernel)}, colour);
}

QImage makeDiscGlow(const QColor& colour, double diameter, double sigma)
{
    const auto kernel = glowGaussianKernel(sigma);
    const int margin = int(kernel.size() / 2);
    int size = int(std::ceil(diameter)) + 2 * margin;
    size += size % 2 == 0 ? 1 : 0;
    QImage shape(size, size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixels are read back.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const double c = size / 2.0;
        p.drawEllipse(QPointF(c, c), diameter / 2, diameter / 2);
    }
    std::vector<std::vector<double>> rows(static_cast<size_t>(size), std::vector<double>(static_cast<size_t>(size), 0.0));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            rows[size_t(y)][size_t(x)] = qAlpha(shape.pixel(x, y)) / 255.0;
        rows[size_t(y)] = glowBlurRow(rows[size_t(y)], kernel);
    }
    // A normal blur splits into a row pass and a column pass, so this second pass must work on the
    // rows already blurred above.
    for (int x = 0; x < size; ++x) {
        std::vector<double> column(static_cast<size_t>(size), 0.0);
        for (int y = 0; y < size; ++y)
            column[size_t(y)] = rows[size_t(y)][size_t(x)];
        column = glowBlurRow(column, kernel);
        for (int y = 0; y < size; ++y)
            rows[size_t(y)][size_t(x)] = column[size_t(y)];
    }
    return glowImageFromCoverage(rows, colour);
}

} // namespace

const QImage& GlowCache::verticalLine(const QColor& colour, double width, double sigma)
{
    // Sizes are rounded to hundredths so that nearly equal values share one image. The colour
    // includes its alpha, so the same red at two strengths makes two entries.
    const GlowKey key{0, colour.rgba(), int(std::lround(width * 100)), int(std::lround(sigma * 100))};
    return cachedGlow(key, [&] { return makeLineGlow(colour, width, sigma); });
}

const QImage& GlowCache::disc(const QColor& colour, double diameter, double sigma)
{
    const GlowKey key{1, colour.rgba(), int(std::lround(diameter * 100)), int(std::lround(sigma * 100))};
    return cachedGlow(key, [&] { return makeDiscGlow(colour, diameter, sigma); });
}
