#pragma once
// What the editor does when the reporter picks an input (in the list or on the canvas)
// and edits it: which text box is typed into live on the canvas (the engine preview
// leaves that box out), what is sent to the canvas, and when the preview is refreshed.
//
// Delayed preview refreshes are kept per kind ("text", "logo", ...): scheduling one
// kind again restarts only its own delay, so it never drops another kind's refresh.

#include <QString>

#include <map>
#include <memory>
#include <optional>

class EditorDelay;
class EditorScreen;

class EditorSelection {
public:
    static constexpr int kTextRefreshMs = 250;

    explicit EditorSelection(EditorScreen& screen);
    ~EditorSelection();

    // From the input list.
    void onSelectionChanged(std::optional<int> next);
    // A tap on the canvas: selects the input, or deselects it when it was selected.
    void onCanvasElementSelected(int index);
    void handleEditModeTransition(std::optional<int> previous, std::optional<int> next);
    void updateLiveTextEdit(std::optional<int> next);
    // After an input's content changed.
    void onInputChanged(int index);
    // A step switch ends a live text edit.
    void endLiveTextEdit();
    void scheduleRefresh(const QString& kind, int ms);

private:
    void putBackCommitted(int index);

    EditorScreen& screen_;
    std::map<QString, std::unique_ptr<EditorDelay>> refreshDelays_;
};
