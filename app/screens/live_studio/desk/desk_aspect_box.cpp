/*
 * Places a picture, its overlays and an optional strip by hand, without a Qt layout. fitted()
 * works out one rectangle from the box size and the aspect, and resizeEvent() gives it to the
 * picture and the overlays and hangs the strip below. An overlay starts at the picture's current
 * place and follows it on later resizes.
 */
#include "app/screens/live_studio/desk/desk_aspect_box.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

DeskAspectBox::DeskAspectBox(QWidget* content, double aspect, QWidget* parent)
    : DeskAspectBox([content](QWidget*) { return content; }, aspect, parent)
{
}

DeskAspectBox::DeskAspectBox(const std::function<QWidget*(QWidget*)>& build, double aspect, QWidget* parent)
    : QWidget(parent)
    , aspect_(aspect > 0 && std::isfinite(aspect) ? aspect : 16.0 / 9.0)
{
    setObjectName(QStringLiteral("deskAspectBox"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(32, 18);
    content_ = build(this);
    content_->setParent(this);
    content_->show();
}

// Tries the full width first and falls back to the full height when that is too tall. For 400×180
// at 16:9 the width asks for 225 rows, so the height becomes 180, the width 320 and x 40. Both
// sides stay at least 1.
QRect DeskAspectBox::fitted(const QSize& size, double aspect)
{
    int w = size.width();
    int h = static_cast<int>(std::lround(w / aspect));
    if (h > size.height()) {
        h = size.height();
        w = static_cast<int>(std::lround(h * aspect));
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(size.width() - w) / 2, 0, w, h};
}

void DeskAspectBox::addOverlay(QWidget* overlay)
{
    overlays_.append(overlay);
    overlay->setParent(this);
    overlay->setGeometry(content_->geometry());
    overlay->raise();
}

void DeskAspectBox::setUnder(QWidget* strip, int height)
{
    under_ = strip;
    underH_ = std::max(height, 0);
    strip->setParent(this);
    strip->show();
    const QRect place = fitted(QSize(width(), std::max(height, this->height() - underH_)), aspect_);
    content_->setGeometry(place);
    strip->setGeometry(place.x(), place.bottom() + 1, place.width(), underH_);
}

void DeskAspectBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int room = under_ ? std::max(1, event->size().height() - underH_) : event->size().height();
    const QRect place = fitted(QSize(event->size().width(), room), aspect_);
    content_->setGeometry(place);
    if (under_ && under_->parent() == this)
        under_->setGeometry(place.x(), place.bottom() + 1, place.width(), underH_);
    // A deleted overlay reads as null here, and one since moved to another parent is left alone.
    for (const QPointer<QWidget>& overlay : std::as_const(overlays_))
        if (overlay && overlay->parent() == this)
            overlay->setGeometry(place);
}
