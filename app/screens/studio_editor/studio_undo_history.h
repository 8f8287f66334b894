#pragma once
// The linear undo history of a composite screen: whole-composite snapshots as JSON
// text, at most 50; a push clears the redo side.

#include <optional>
#include <string>
#include <vector>

struct StudioEditorModel;

class StudioUndoHistory {
public:
    static constexpr int kLimit = 50;

    void push(std::string snapshot);
    // The snapshot to restore, with `current` kept for the other direction; nothing
    // when that side is empty.
    std::optional<std::string> undo(std::string current);
    std::optional<std::string> redo(std::string current);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoDepth() const { return int(undo_.size()); }
    int redoDepth() const { return int(redo_.size()); }

    // The snapshot of the model: "data", "effect", "effectEdited", "wm", "wmEdited" and,
    // in the frame studio, its boxes, texts and locks (so undo brings those back too).
    static std::string snapshot(const StudioEditorModel& m);
    // Makes a snapshot the model's state: selection cleared, position clamped.
    static void restore(StudioEditorModel& m, const std::string& snapshot);

private:
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
};
