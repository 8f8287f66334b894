#pragma once
// Pieces the channel graphics' panels share: the body swap of a rebuild and the colour
// row of swatches with its custom swatch, and the cropped picture of a thumbnail.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QPixmap;
class QSize;
class QVBoxLayout;
class QWidget;
class ZqColorRow;

namespace LivePanelParts {

// Puts a fresh body into `column` in place of `body`. The old body may hold the control
// whose signal runs the rebuild: it leaves the panel now and goes once the event loop
// is back. Returns the new body's column.
QVBoxLayout* swapBody(QWidget*& body, QWidget* owner, QVBoxLayout* column);
// Whether a slider under `root` is held by the user: its panel waits with a rebuild.
bool sliderDown(const QWidget* root);

// The kit's colour row with a label, `value` marked, `pick` for a swatch and `custom`
// for the custom swatch.
ZqColorRow* colorRow(QWidget* parent, const QString& objectName, const QString& label, const QList<quint32>& swatches,
                     std::int64_t value, std::function<void(quint32)> pick, std::function<void()> custom);

// The picture at `path` scaled to cover `size` and cropped to it (read at that size
// only); a null pixmap when it cannot be read.
QPixmap coverPixmap(const QString& path, const QSize& size);

} // namespace LivePanelParts
