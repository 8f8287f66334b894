#include "app/widgets/clear_layout_later.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

void clearLayoutLater(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        retireLater(item->widget());
        delete item;
    }
}

void setScrollWidgetLater(QScrollArea* area, QWidget* next)
{
    retireLater(area->takeWidget());
    area->setWidget(next);
}

void retireLater(QWidget* w)
{
    if (!w)
        return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}
