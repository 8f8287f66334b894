#pragma once
// The project's output size: the one-time "Choose Output Size" prompt that locks it,
// and a choice made in the top bar's selector while it is not locked (with the station
// logo's position kept per aspect ratio).

#include <qcoro/qcorofwd.h>

#include "app/screens/editor_screen/output_size_options.h"

class EditorScreen;

class OutputSize {
public:
    // After the first frame: nothing when the size is locked; without options only
    // locks; else asks, writes the choice (Escape keeps the start option) and locks.
    static QCoro::Task<void> promptSizeIfUnlocked(EditorScreen& screen);
    // A choice in the selector: writes the option and moves the station logo to the
    // position stored for the new aspect ratio, then calls the screen's change handling.
    static QCoro::Task<void> chooseInSelector(EditorScreen& screen, ResOption option);
    // What the page does after a choice in the selector: logo to the canvas, save, redraw.
    static void onSelectorChanged(EditorScreen& screen);
};
