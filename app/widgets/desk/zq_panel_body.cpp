/*
 * Stacks widgets in a scrolling column and paints the panel colour on the viewport behind them.
 * The column ends in a stretch that takes up spare height, so widgets must go in through
 * addChild() to land above it.
 */
#include "app/widgets/desk/zq_panel_body.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

ZqPanelBody::ZqPanelBody(QWidget* parent)
    : QScrollArea(parent)
    , content_(new QWidget)
    , column_(new QVBoxLayout(content_))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_->setContentsMargins(0, 0, 0, 8);
    column_->setSpacing(0);
    column_->addStretch(1);
    setWidget(content_);
    // setWidget turns the window colour fill on; the panel colour is painted below.
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void ZqPanelBody::addChild(QWidget* child)
{
    // The last item is the stretch: with two children count() is 3, and the new one goes in at
    // index 2.
    column_->insertWidget(column_->count() - 1, child);
}

bool ZqPanelBody::viewportEvent(QEvent* event)
{
    // The painter has its own block so that it is closed before the base class handles the event.
    if (event->type() == QEvent::Paint) {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), ZqText::color(ZqColors::of(this).panel));
    }
    return QScrollArea::viewportEvent(event);
}
