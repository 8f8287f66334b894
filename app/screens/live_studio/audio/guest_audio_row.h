#pragma once
// The sound row under a connected guest's card in the guests panel: listen, on air and
// the guest's volume. A guest that is invited but not connected has no row.

#include <QString>

class QWidget;

class GuestAudioRow {
public:
    // The row of the connected guest `slot`, or nothing.
    static QWidget* forSlot(const QString& slot, QWidget* parent);
};
