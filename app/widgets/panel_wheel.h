#pragma once
// The mouse wheel over a scrolled panel scrolls the panel. A drop-down, a spin box, a
// slider or a number field inside it takes the wheel only once the user has put the
// focus in it (a click): otherwise a panel scrolled under a resting pointer changes
// whichever setting slides beneath it. A screen guards its panels with `guard` on its
// own root; number fields of a screen's own mark themselves with `takesWheel`.

class QWidget;

class PanelWheel {
public:
    // Every scroll area under `root` (now or later) keeps the wheel for itself.
    static void guard(QWidget* root);
    // `control` changes its value by the wheel (a number field drawn by a screen itself).
    static void takesWheel(QWidget* control);
};
