#pragma once
// The editor's audio panel for its open track ("bg" or "vo"): one AudioEditPanel that
// outlives the page's rebuilds (its player and measured length stay), handed the
// selected step and the page's audio handlers each time.

#include <functional>

class EditorScreen;
class QWidget;

namespace EditorAudioPanel {

// The panel, made on first use and moved into `parent` on every rebuild.
QWidget* panelFor(EditorScreen& screen, QWidget* parent);

// "All steps" of the music panel (projects of two or more steps). Until the page's own
// step chooser is wired in, the selected step's music goes to every step.
std::function<void(EditorScreen&)>& useBgOnAllStepsHook();

} // namespace EditorAudioPanel
