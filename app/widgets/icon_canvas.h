#pragma once

#include <QPixmap>

#include <functional>

class QPainter;

// Icons drawn with QPainter on a 24-unit square, scaled to `size` pixels at twice the
// pixel density (sharp on high-density screens), antialiased, on a transparent ground.
namespace IconCanvas {

QPixmap paint(int size, const std::function<void(QPainter&)>& draw);

} // namespace IconCanvas
