/*
 * Holds one process-wide switch; set stores the new value before signalling, and equal values
 * signal nothing.
 */
#include "app/services/live/live_hotkeys_on.h"

LiveHotkeysOn& LiveHotkeysOn::instance()
{
    static LiveHotkeysOn* switchOn = new LiveHotkeysOn;
    return *switchOn;
}

void LiveHotkeysOn::set(bool on)
{
    LiveHotkeysOn& self = instance();
    if (self._on == on)
        return;
    self._on = on;
    emit self.changed(on);
}
