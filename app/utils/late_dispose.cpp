#include "app/utils/late_dispose.h"

#include <QPointer>

void lateDispose(const QList<QObject*>& items, bool now)
{
    // A copy: deleting one item may change the caller's list through its destroyed signal.
    QList<QPointer<QObject>> copy;
    for (QObject* item : items)
        if (item)
            copy << item;
    for (const QPointer<QObject>& item : copy) {
        if (!item)
            continue;
        if (now)
            delete item.data();
        else
            item->deleteLater();
    }
}
