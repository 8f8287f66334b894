/*
 * Carries a change of selected input through the editor: the state is updated, the page rebuilt,
 * and then the engine preview and the canvas bridge are brought in line with it. List selections
 * and canvas taps share one transition step, which needs the index selected before the change as
 * well as the new one. Content edits take a second path that schedules a save, sends the update to
 * the canvas and refreshes the preview at once or after a delay.
 */
#include "app/screens/editor_screen/editor_selection.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/services/canvas_bridge.h"
#include "app/services/font_service.h"
#include "app/services/text_renderer.h"
#include "app/widgets/reported_task.h"

namespace {

// The pointer leads into the current step's inputs, so use it before anything changes that list or
// the step. No index, an index out of range and an input that is not text all give null.
const TemplateInput* selectionTextInputAt(const EditorScreen& screen, std::optional<int> index)
{
    const auto& inputs = screen.currentStep().inputs();
    if (!index || *index < 0 || *index >= int(inputs.size()))
        return nullptr;
    const TemplateInput& input = inputs[size_t(*index)];
    return input.type == InputType::textInput ? &input : nullptr;
}

// Waits for the font first so the refreshed still can be drawn with it. The page may close during
// the wait, hence the guarded pointer and the check afterwards; a font failure still ends in a
// refresh.
QCoro::Task<void> selectionFontThenRefresh(QPointer<EditorScreen> screen, QString family)
{
    if (!family.isEmpty()) {
        try {
            auto ready = FontService::ensureFontReadyForExport(family);
            co_await ready;
        } catch (...) {
            // Drawn with the fallback face.
        }
    }
    if (screen && screen->mounted())
        screen->refreshNativeCanvas(false);
}

} // namespace

EditorSelection::EditorSelection(EditorScreen& screen) : screen_(screen) {}
EditorSelection::~EditorSelection() = default;

void EditorSelection::onSelectionChanged(std::optional<int> next)
{
    EditorScreenState& s = screen_.state();
    // Read before clearEditModes(), which resets this field; the transition would otherwise have
    // no box to put back.
    const std::optional<int> previous = s.selectedInputIndex;
    s.clearEditModes();
    s.selectedInputIndex = next;
    screen_.rebuild();
    handleEditModeTransition(previous, next);
}

void EditorSelection::onCanvasElementSelected(int index)
{
    EditorScreenState& s = screen_.state();
    const std::optional<int> previous = s.selectedInputIndex;
    s.clearEditModes();
    // With input 2 selected, a tap on 2 leaves the selection empty, while a tap on 3 selects 3.
    if (previous != index)
        s.selectedInputIndex = index;
    screen_.rebuild();
    handleEditModeTransition(previous, s.selectedInputIndex);
}

void EditorSelection::handleEditModeTransition(std::optional<int> previous, std::optional<int> next)
{
    EditorScreenState& s = screen_.state();
    updateLiveTextEdit(next);
    // Scroll changes still pending when the panel is closed are shown by one silent refresh.
    // During playback the flag is cleared without a refresh, so playback is not replaced by a
    // still.
    if (s.scrollDirty && !s.scrollPanelOpen) {
        s.scrollDirty = false;
        if (!s.isPlaying)
            screen_.refreshNativeCanvas(true);
    }
    CanvasBridge* bridge = s.bridge;
    if (!bridge)
        return;
    bridge->setTimestampDragEnabled(s.timestampPanelOpen);
    // The box being left goes back to its stored text before the newly selected one is sent as
    // being edited. Selecting the same box again skips this.
    if (previous && previous != next && selectionTextInputAt(screen_, previous))
        putBackCommitted(*previous);
    if (const TemplateInput* input = selectionTextInputAt(screen_, next))
        bridge->updateTextInput(*next, input->currentEditingText, *input, true);
}

// The caller has already checked that the bridge is set and that the index is a text input of the
// current step; both are used here unchecked. Two or more items go out as a sequence, a single one
// as plain text, and none as an empty string.
void EditorSelection::putBackCommitted(int index)
{
    CanvasBridge* bridge = screen_.state().bridge;
    const TemplateInput& input = *selectionTextInputAt(screen_, index);
    const size_t n = input.textItems.size();
    if (n >= 2) {
        bridge->updateTextSequence(index, input);
        bridge->restartLayerAnimation(index);
    } else if (n == 1) {
        bridge->updateTextInput(index, input.textItems.front().text, input);
        bridge->restartLayerAnimation(index);
    } else {
        bridge->updateTextInput(index, QString(), input);
    }
}

void EditorSelection::updateLiveTextEdit(std::optional<int> next)
{
    EditorScreenState& s = screen_.state();
    const TemplateInput* input = selectionTextInputAt(screen_, next);
    // Selecting a video or audio input counts as no live box. Going from text box 1 to video 2
    // therefore empties the target and refreshes, while going on to audio 3 changes nothing and
    // returns early.
    const std::optional<int> target = input ? next : std::nullopt;
    if (target == s.liveTextEditIndex)
        return;
    s.liveTextEditIndex = target;
    if (input) {
        runReported(selectionFontThenRefresh(&screen_, TextRenderer::primaryFamily(input->fontFamily)), nullptr, "[Editor]");
        return;
    }
    screen_.refreshNativeCanvas(false);
}

// Resets the index only, with no refresh or bridge call; the caller has to see to the preview.
void EditorSelection::endLiveTextEdit() { screen_.state().liveTextEditIndex.reset(); }

// Any valid index schedules a save, whatever its type; audio inputs need nothing more because
// their case touches neither canvas nor preview.
void EditorSelection::onInputChanged(int index)
{
    const auto& inputs = screen_.currentStep().inputs();
    if (index < 0 || index >= int(inputs.size()))
        return;
    screen_.scheduleAutoSave();
    EditorScreenState& s = screen_.state();
    switch (inputs[size_t(index)].type) {
    case InputType::textInput:
        if (s.bridge)
            runReported(screen_.canvasSync().sendTextUpdate(index), nullptr, "[Editor]");
        // The box typed into live is not drawn by the engine preview: no refresh for it.
        if (s.liveTextEditIndex != index)
            scheduleRefresh(QStringLiteral("text"), kTextRefreshMs);
        break;
    case InputType::video:
    case InputType::sticker:
        if (s.bridge)
            screen_.canvasSync().sendVideoPreviewUpdate(index);
        screen_.refreshNativeCanvas(false);
        break;
    case InputType::audio:
    case InputType::unknown:
        break;
    }
}

// Each call pushes the refresh back: text edits at 0 ms and 100 ms with a 250 ms delay give a
// single refresh at 350 ms. The delay object for a kind is made on first use and then reused.
void EditorSelection::scheduleRefresh(const QString& kind, int ms)
{
    std::unique_ptr<EditorDelay>& delay = refreshDelays_[kind];
    if (!delay)
        delay = EditorSeams::current().makeDelay();
    delay->stop();
    QPointer<EditorScreen> self(&screen_);
    delay->start(ms, [self] {
        if (self && self->mounted())
            self->refreshNativeCanvas(false);
    });
}
