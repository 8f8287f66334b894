#pragma once
// Joins the sticker panel and the sticker overlay to the editor: the step, its length
// and the selection the editor owns, the change and close handlers of the panel host,
// and the canvas bridge's selection and animation preview.

#include <optional>

class EditorPanelHost;
class EditorScreen;
class QWidget;

namespace StickerPanelWiring {

// The sticker panel for the editor's current step (the host's sticker slot).
QWidget* makePanel(EditorScreen& screen, EditorPanelHost& host);
// Records `index` as the selected sticker (none when outside the list), rebuilds the
// editor and marks the sticker on the canvas.
void select(EditorScreen& screen, std::optional<int> index);

// Lays the sticker overlay over the native canvas view while the sticker panel is
// open and the step is not playing (hidden otherwise), with the step's stickers.
void syncOverlay(EditorScreen& screen, QWidget* canvasBox, bool nativeView);

} // namespace StickerPanelWiring
