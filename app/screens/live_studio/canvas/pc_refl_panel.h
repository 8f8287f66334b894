#pragma once
// The properties of the selected reflection: its lock strip, the target and "Change",
// shown or hidden, strength, fade and blur, the place (position, gap, onto its target,
// zoom) and the corner pin. Every change is applied, sent to the engines and reported as
// one step; while the reflection is locked all below the lock strip is dimmed and inert.

class PcLayout;
class QWidget;
class ZqIcon;

class PcReflPanel {
public:
    // The panel for the selected reflection, or an empty widget when none is selected.
    static QWidget* build(PcLayout& layout, QWidget* parent);
    // The cyan drop the reflection chips show.
    static ZqIcon dropIcon();
};
