/*
 * Wraps one widget in a layout without margins, so that the area is exactly as large as its
 * content, and calls the stored function on a left-button release inside it.
 */
#include "app/widgets/tap_area.h"

#include <QMouseEvent>
#include <QVBoxLayout>

TapArea::TapArea(QWidget* content, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), content_(content)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(content);
    setCursor(Qt::PointingHandCursor);
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap))
{
    content_ = new QWidget(this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(content_);
    setCursor(Qt::PointingHandCursor);
}

void TapArea::tap()
{
    // An empty function is allowed and makes the tap do nothing; calling it would throw.
    if (onTap_)
        onTap_();
}

void TapArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        tap();
}
