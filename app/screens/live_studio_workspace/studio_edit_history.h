#pragma once
// The studio workspace's one way to change its two maps: every change is an undo step,
// except a run of changes with the same key less than 900 ms apart, which joins the step
// before it. At most 100 steps are kept.

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class StudioEditHistory {
public:
    using Json = nlohmann::ordered_json;
    using Clock = std::function<QDateTime()>;

    static constexpr std::size_t kMaxUndo = 100;
    static constexpr qint64 kMergeMs = 900;

    explicit StudioEditHistory(Clock clock = {});

    // Records the state before a change; `key` joins quick repeats of one control.
    void beforeEdit(const Json& asset, const Json& inst, const QString& key);
    // Restores the previous (next) state into the maps; false when there is none.
    bool undo(Json& asset, Json& inst);
    bool redo(Json& asset, Json& inst);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoDepth() const { return undo_.size(); }

    static std::string snap(const Json& asset, const Json& inst);

private:
    static void restore(const std::string& snapshot, Json& asset, Json& inst);

    Clock clock_;
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
    QString lastKey_;
    QDateTime lastAt_;
};
