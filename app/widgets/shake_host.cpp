/*
 * Places its content by hand instead of through a layout, so the sideways offset stays under its
 * own control, while size questions and layout requests pass between the content and the outer
 * layout.
 */
#include "app/widgets/shake_host.h"

#include <QEvent>

ShakeHost::ShakeHost(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , content_(content)
{
    content_->setParent(this);
    QSizePolicy policy = content_->sizePolicy();
    policy.setHeightForWidth(content_->hasHeightForWidth());
    setSizePolicy(policy);
}

void ShakeHost::setOffset(qreal dx)
{
    offset_ = dx;
    content_->move(qRound(dx), 0);
}

QSize ShakeHost::sizeHint() const
{
    return content_->sizeHint();
}

QSize ShakeHost::minimumSizeHint() const
{
    return content_->minimumSizeHint();
}

bool ShakeHost::hasHeightForWidth() const
{
    return content_->hasHeightForWidth();
}

int ShakeHost::heightForWidth(int width) const
{
    return content_->heightForWidth(width);
}

void ShakeHost::resizeEvent(QResizeEvent*)
{
    // Reapplies the stored offset, so a resize in the middle of a shake does not snap the content
    // back to x = 0.
    content_->setGeometry(qRound(offset_), 0, width(), height());
}

bool ShakeHost::event(QEvent* event)
{
    // The content's own size changes (an error line shown) reach the outer layout.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}
