/*
 * Emits the first value from the event loop and ignores later calls.
 */
#include "app/widgets/once_signal.h"

#include <QTimer>

void OnceSignal::fire(int value)
{
    if (fired_)
        return;
    fired_ = true;
    QTimer::singleShot(0, this, [this, value] { emit firedWith(value); });
}
