#pragma once
// The editor's audio panel for its open track ("bg" or "vo"): one AudioEditPanel that
// outlives the page's rebuilds (its player and measured length stay), handed the
// selected step and the page's audio handlers each time.

class EditorScreen;
class QWidget;

namespace EditorAudioPanel {

// The panel, made on first use and moved into `parent` on every rebuild.
QWidget* panelFor(EditorScreen& screen, QWidget* parent);

} // namespace EditorAudioPanel
