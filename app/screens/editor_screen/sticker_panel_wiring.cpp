/*
 * Joins the sticker edit panel and the canvas overlay through shared state on the screen: the
 * selected sticker index and the current step's sticker list. A pick in either one stores the
 * index and rebuilds the screen, and the panel re-syncs on the screen's rebuilt signal. Position
 * and scale committed on the overlay are written to the step and then reported through the same
 * panel host call as the panel's own edits.
 */
#include "app/screens/editor_screen/sticker_panel_wiring.h"

#include <QGridLayout>
#include <QPointer>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/services/canvas_bridge.h"
#include "app/widgets/sticker_canvas_overlay.h"
#include "app/widgets/sticker_edit_panel/sticker_edit_panel.h"

namespace StickerPanelWiring {

void select(EditorScreen& screen, std::optional<int> index)
{
    const auto& stickers = screen.currentStep().stickers;
    // An index outside the list counts as no selection: with three stickers, 3 and -1 both clear
    // it.
    if (index && (*index < 0 || *index >= int(stickers.size())))
        index.reset();
    screen.state().selectedStickerIndex = index;
    // The id is copied before rebuild(), so the bridge call after it no longer depends on the
    // list.
    const QString id = index ? stickers[size_t(*index)].id : QString();
    screen.rebuild();
    if (CanvasBridge* bridge = screen.state().bridge)
        bridge->setStickerSelected(id);
}

QWidget* makePanel(EditorScreen& screen, EditorPanelHost& host)
{
    QPointer<EditorScreen> editor(&screen);
    QPointer<EditorPanelHost> panelHost(&host);
    StickerPanelInputs in;
    in.step = [editor]() -> StepData& { return editor->currentStep(); };
    // Gathers ids from every step, not just the selected one; the set folds repeats.
    in.usedIds = [editor] {
        std::set<QString> ids;
        if (editor)
            for (const StepData& step : editor->project().steps)
                for (const StickerItem& s : step.stickers)
                    ids.insert(s.id);
        return ids;
    };
    in.stepDurationSec = [editor] { return editor ? editor->getStepDuration() : 0.0; };
    in.selectedIndex = [editor] { return editor ? editor->state().selectedStickerIndex : std::nullopt; };
    in.onChanged = [panelHost] {
        if (panelHost)
            panelHost->onStickerChanged();
    };
    in.onClose = [panelHost] {
        if (panelHost)
            panelHost->closeStickerPanel();
    };
    in.onSelect = [editor](std::optional<int> index) {
        if (editor)
            select(*editor, index);
    };
    in.onPreviewAnimation = [editor](int index) {
        if (!editor)
            return;
        const auto& stickers = editor->currentStep().stickers;
        CanvasBridge* bridge = editor->state().bridge;
        if (bridge && index >= 0 && index < int(stickers.size()))
            bridge->previewStickerAnimation(stickers[size_t(index)].id);
    };
    auto* panel = new StickerEditPanel(std::move(in));
    QObject::connect(&screen, &EditorScreen::rebuilt, panel, &StickerEditPanel::sync);
    return panel;
}

void syncOverlay(EditorScreen& screen, QWidget* canvasBox, bool nativeView)
{
    if (!canvasBox)
        return;
    const EditorScreenState& s = screen.state();
    auto* overlay = canvasBox->findChild<StickerCanvasOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    // The test for an empty project also keeps the currentStep() call further down from being
    // reached without steps.
    const bool wanted = nativeView && s.stickerPanelOpen && !s.isPlaying && !screen.project().steps.empty();
    if (!wanted) {
        if (overlay)
            overlay->hide();
        return;
    }
    if (!overlay) {
        // The callbacks are set once and the overlay is reused, so they hold the screen and look
        // up its current step at call time rather than keep a step.
        QPointer<EditorScreen> editor(&screen);
        StickerCanvasOverlay::Callbacks c;
        c.aspectFor = [editor](const StickerItem& sticker) { return editor ? editor->canvasSync().stickerAspectFor(sticker) : 1.0; };
        c.onSelect = [editor](int index) {
            if (!editor)
                return;
            editor->state().selectedStickerIndex = index;
            editor->rebuild();
        };
        c.onCommit = [editor](int index, double posX, double posY, double scale) {
            if (!editor)
                return;
            auto& stickers = editor->currentStep().stickers;
            if (index < 0 || index >= int(stickers.size()))
                return;
            StickerItem& sticker = stickers[size_t(index)];
            sticker.posX = posX;
            sticker.posY = posY;
            sticker.scale = scale;
            editor->panelHost().onStickerChanged();
        };
        // A live move is passed to the preview control, without the write to the step's sticker
        // that onCommit does here.
        c.onLiveMove = [editor](int index, double posX, double posY, double scale) {
            if (editor)
                editor->previewControl().pushLiveSticker(index, posX, posY, scale);
        };
        overlay = new StickerCanvasOverlay(std::move(c), canvasBox);
        // canvasBox must have a QGridLayout, as the cast is unchecked. Sharing cell 0,0 lays the
        // overlay over whatever else is in that cell, and raise() below puts it on top.
        static_cast<QGridLayout*>(canvasBox->layout())->addWidget(overlay, 0, 0);
    }
    overlay->setStickers(screen.currentStep().stickers, s.selectedStickerIndex);
    overlay->show();
    overlay->raise();
}

} // namespace StickerPanelWiring
