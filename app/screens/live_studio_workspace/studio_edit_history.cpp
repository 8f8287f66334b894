/*
 * Keeps undo and redo as two stacks of JSON text, each entry a full copy of both maps. The caller
 * passes the maps to beforeEdit before it changes them. undo and redo push the live state on the
 * other stack first, because restore then overwrites the maps in place.
 */
#include "app/screens/live_studio_workspace/studio_edit_history.h"

#include "app/utils/json_reader.h"

StudioEditHistory::StudioEditHistory(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      lastAt_(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC))
{
}

std::string StudioEditHistory::snap(const Json& asset, const Json& inst)
{
    Json s = Json::object();
    s["a"] = asset;
    s["i"] = inst;
    return s.dump();
}

void StudioEditHistory::beforeEdit(const Json& asset, const Json& inst, const QString& key)
{
    const QDateTime now = clock_();
    const bool joins = !key.isEmpty() && key == lastKey_ && lastAt_.msecsTo(now) < kMergeMs;
    if (!joins) {
        undo_.push_back(snap(asset, inst));
        if (undo_.size() > kMaxUndo)
            undo_.erase(undo_.begin());
        redo_.clear();
    }
    lastKey_ = key;
    // Joined changes move the time on too, so a drag with a change every 100 ms stays one step
    // even after 5 seconds.
    lastAt_ = now;
}

void StudioEditHistory::restore(const std::string& snapshot, Json& asset, Json& inst)
{
    const auto s = readJson(QByteArray::fromStdString(snapshot), kJsonFileCap);
    if (!s || !s->is_object())
        return;
    asset = s->value("a", Json::object());
    inst = s->value("i", Json::object());
}

bool StudioEditHistory::undo(Json& asset, Json& inst)
{
    if (undo_.empty())
        return false;
    redo_.push_back(snap(asset, inst));
    restore(undo_.back(), asset, inst);
    undo_.pop_back();
    // With no last key the next change cannot join, so it clears redo_.
    lastKey_.clear();
    return true;
}

bool StudioEditHistory::redo(Json& asset, Json& inst)
{
    if (redo_.empty())
        return false;
    undo_.push_back(snap(asset, inst));
    restore(redo_.back(), asset, inst);
    redo_.pop_back();
    lastKey_.clear();
    return true;
}
