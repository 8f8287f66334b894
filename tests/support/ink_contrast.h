#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace testsupport {

// The key counted most often (what lies behind a text: most of its area).
template <class Key>
Key mostCommon(const QHash<Key, int>& counts)
{
    Key common{};
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    return common;
}

// One picture of each window as drawn, grabbed once, for checks that read many widgets
// of one screen at one moment: a grab per widget drew the window's tree again for each.
class WindowPictures {
public:
    // The window's picture in Format_RGB32, at its device pixel ratio.
    const QImage& of(QWidget* window)
    {
        auto it = pictures_.find(window);
        if (it == pictures_.end())
            it = pictures_.insert(window, window->grab().toImage().convertToFormat(QImage::Format_RGB32));
        return *it;
    }

private:
    QHash<QWidget*, QImage> pictures_;
};

// How far the ink of a text widget stands out from what lies behind it, as drawn in its
// window: the largest grey-level distance from the most common grey of its area (0 when
// the text cannot be seen, 255 for black on white). With `pictures`, read from the
// window's one picture there.
inline int inkContrast(QWidget* text, WindowPictures* pictures = nullptr)
{
    QWidget* window = text->window();
    const QRect area(text->mapTo(window, QPoint(0, 0)), text->size());
    QImage image;
    if (pictures) {
        const QImage& whole = pictures->of(window);
        const qreal dpr = whole.devicePixelRatio();
        image = whole.copy(QRect((QPointF(area.topLeft()) * dpr).toPoint(), (QSizeF(area.size()) * dpr).toSize()));
    } else {
        image = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
    int counts[256] = {};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[qGray(line[x])];
    }
    const int background = int(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
    int contrast = 0;
    for (int grey = 0; grey < 256; ++grey)
        if (counts[grey] > 0)
            contrast = std::max(contrast, std::abs(grey - background));
    return contrast;
}

// The relative luminance of an sRGB colour (0 black .. 1 white), as the contrast ratio
// of the web's accessibility guidelines takes it.
inline double relativeLuminance(QRgb rgb)
{
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace testsupport
