#include "app/screens/live_studio/sources/sources_scene_map.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/sources/source_map_cell.h"

#include <QPainter>
#include <QSizePolicy>

#include <cmath>

SourcesSceneMap::SourcesSceneMap(bool portrait, QWidget* parent) : QWidget(parent), portrait_(portrait)
{
    setObjectName(QStringLiteral("srcSceneMap"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSizeF SourcesSceneMap::mapSize(double width, bool portrait)
{
    const double aspect = portrait ? 9.0 / 16.0 : 16.0 / 9.0;   // width ÷ height
    const double height = width / aspect;
    if (height <= kMaxH)
        return {width, height};
    return {kMaxH * aspect, kMaxH};
}

void SourcesSceneMap::addCell(SourceMapCell* cell, const QRectF& fractions)
{
    cell->setParent(this);
    cells_.push_back(cell);
    fractions_.push_back(fractions);
    place();
}

QRectF SourcesSceneMap::frame() const
{
    const QSizeF size = mapSize(width(), portrait_);
    return {(width() - size.width()) / 2.0, 0, size.width(), size.height()};
}

int SourcesSceneMap::heightForWidth(int width) const
{
    return int(std::ceil(mapSize(width, portrait_).height()));
}

QSize SourcesSceneMap::sizeHint() const
{
    // A column that does not ask heightForWidth takes the height for the width it gave.
    return {320, heightForWidth(width() > 0 ? width() : 320)};
}

void SourcesSceneMap::resizeEvent(QResizeEvent*)
{
    // The column gives the height from heightForWidth. Fixing the height here from the
    // width made the scroll area around it resize itself for ever at widths where its
    // scroll bar, shown, narrowed the map just enough to make it unneeded. A new hint
    // goes to the layout after this turn; the scroll area settles on it.
    if (height() != heightForWidth(width()))
        updateGeometry();
    place();
}

void SourcesSceneMap::place()
{
    const QRectF f = frame();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const QRectF& r = fractions_[i];
        cells_[i]->setGeometry(QRectF(f.left() + r.x() * f.width(), f.top() + r.y() * f.height(), r.width() * f.width(),
                                      r.height() * f.height())
                                   .toRect());
    }
}

void SourcesSceneMap::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(c.border), 1));
    p.setBrush(QColor::fromRgba(c.well));
    p.drawRoundedRect(frame().adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}
