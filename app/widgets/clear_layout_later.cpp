#include "app/widgets/clear_layout_later.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

void clearLayoutLater(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A nested row's widgets belong to the parent widget, not to the row: deleting
        // the row alone would leave them drawn and clickable under the rebuilt view.
        if (QLayout* nested = item->layout())
            clearLayoutLater(nested);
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
