#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

// How far the ink of a text widget stands out from what lies behind it, as drawn in its
// window: the largest grey-level distance from the most common grey of its area (0 when
// the text cannot be seen, 255 for black on white).
inline int inkContrast(QWidget* text)
{
    QWidget* window = text->window();
    const QRect area(text->mapTo(window, QPoint(0, 0)), text->size());
    const QImage image = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    QHash<int, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[qGray(image.pixel(x, y))];
    int background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        contrast = std::max(contrast, std::abs(it.key() - background));
    return contrast;
}

} // namespace testsupport
