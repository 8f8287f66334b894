/*
 * Frames one child in bevelled glass: the constructor fixes the size and places the child, and
 * paintEvent draws the plate and rim from frameRect. The child covers all but a 5 px margin, and
 * that margin is where the frame shows.
 */
#include "app/widgets/glass_mold_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/widgets/glass_plate.h"

GlassMoldCard::GlassMoldCard(double width, double height, QWidget* child, QWidget* parent)
    : QWidget(parent), innerW_(std::max(1.0, width)), innerH_(std::max(1.0, height)), child_(child)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // An inner size of 100 x 60 gives a frame of 110 x 70 and a widget of 110 x 82; the shadow
    // room is added to the height alone.
    setFixedSize(int(std::ceil(innerW_ + 10)), int(std::ceil(innerH_ + 10)) + kShadowRoom);
    if (child_) {
        child_->setParent(this);
        child_->setGeometry(5, 5, int(std::round(innerW_)), int(std::round(innerH_)));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, innerW_, innerH_), 4, 4);
        // The mask is set once, which is enough because the card's size is fixed.
        child_->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    }
}

QRectF GlassMoldCard::frameRect() const
{
    return QRectF(0, 0, innerW_ + 10, innerH_ + 10);
}

void GlassMoldCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void GlassMoldCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    GlassPlate::paint(p, frameRect().adjusted(0.5, 0.5, -0.5, -0.5), GlassPlate::Look::mould,
                      AppTheme::current().colors.dark);
    // The rim goes over the child; it is drawn by a later pass in the child's margin.
    GlassPlate::paintRim(p, frameRect(), GlassPlate::Look::mould, AppTheme::current().colors.dark);
}
