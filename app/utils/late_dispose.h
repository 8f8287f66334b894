#pragma once
// Disposes controls after the frame in which they were last used, so that no widget of
// the frame being built holds one that is already gone.

#include <QList>
#include <QObject>

// Deletes each of `items` (null ones are passed over): at once when `now`, else once
// the event loop has finished the current turn (deleteLater).
void lateDispose(const QList<QObject*>& items, bool now = false);
