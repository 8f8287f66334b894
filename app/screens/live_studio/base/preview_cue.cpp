/*
 * Adds the cue marks to a scene map in place; existing marks are not cleared.
 */
#include "app/screens/live_studio/base/preview_cue.h"

void PreviewCue::mark(Json& map, bool keep, const QSet<int>& playing)
{
    map["cue"] = true;
    if (keep)
        map["cueKeep"] = true;
    const auto windows = map.find("windows");
    if (windows == map.end() || !windows->is_array())
        return;
    for (Json& window : *windows) {
        // The integer check comes first because get<int>() throws on a string.
        const auto win = window.find("win");
        if (win != window.end() && win->is_number_integer() && playing.contains(win->get<int>()))
            window["cuePlay"] = true;
    }
}
