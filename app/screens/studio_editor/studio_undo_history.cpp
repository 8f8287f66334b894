/*
 * Keeps two stacks of serialized composites and converts between the model and that text. The
 * caller takes snapshot() before a change and pushes it; to step back it passes the present state
 * to undo() and gives the returned text to restore(). Each step moves one entry between the
 * stacks, so undo and redo together never hold more than the limit.
 */
#include "app/screens/studio_editor/studio_undo_history.h"

#include <QDebug>

#include <limits>
#include <stdexcept>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/utils/json_reader.h"

void StudioUndoHistory::push(std::string snapshot)
{
    const size_t n = undo_.size();
    undo_.push_back(std::move(snapshot));
    // At 50 entries the new one makes 51 and the oldest is dropped, which brings the count back to
    // 50.
    if (n >= size_t(kLimit))
        undo_.erase(undo_.begin());
    redo_.clear();
}

std::optional<std::string> StudioUndoHistory::undo(std::string current)
{
    // With nothing to return, the current state is not stored either, so a failed step leaves both
    // sides as they were.
    if (undo_.empty())
        return std::nullopt;
    redo_.push_back(std::move(current));
    std::string back = std::move(undo_.back());
    undo_.pop_back();
    return back;
}

std::optional<std::string> StudioUndoHistory::redo(std::string current)
{
    if (redo_.empty())
        return std::nullopt;
    undo_.push_back(std::move(current));
    std::string back = std::move(redo_.back());
    redo_.pop_back();
    return back;
}

std::string StudioUndoHistory::snapshot(const StudioEditorModel& m)
{
    Json s = Json::object();
    s["data"] = m.data.toJson();
    // The effect and the watermark get their own keys, with null for absent, and restore() puts
    // them back on top of "data".
    s["effect"] = m.data.effect ? m.data.effect->toJson() : Json(nullptr);
    s["effectEdited"] = m.data.effectEdited;
    s["wm"] = m.data.wm ? *m.data.wm : Json(nullptr);
    s["wmEdited"] = m.data.wmEdited;
    if (m.frameStudio) {
        s["boxes"] = m.boxes;
        s["texts"] = m.texts;
        Json lockedTexts = Json::array(), lockedBoxes = Json::array();
        for (const QString& id : m.lockedTexts)
            lockedTexts.push_back(id.toStdString());
        for (int i : m.lockedBoxes)
            lockedBoxes.push_back(i);
        s["lockedTexts"] = std::move(lockedTexts);
        s["lockedBoxes"] = std::move(lockedBoxes);
    }
    return s.dump();
}

// Reads the composite into a local value and moves it into the model only when all of it was
// readable. A failure is logged and leaves the model untouched.
void StudioUndoHistory::restore(StudioEditorModel& m, const std::string& snapshot)
{
    Json s;
    try {
        JsonReadFailure failure;
        std::optional<Json> read = readJson(std::string_view(snapshot), std::numeric_limits<std::size_t>::max(), &failure);
        if (!read)
            throw std::runtime_error(failure.reason.toStdString());
        s = std::move(*read);
        StudioData data = StudioData::fromJson(s.at("data"));
        const Json* effect = jsonread::find(s, "effect");
        if (effect && !effect->is_null())
            data.effect = TrackingEffectData::fromJson(*effect);
        const Json* edited = jsonread::find(s, "effectEdited");
        // A missing or non-boolean flag counts as false.
        data.effectEdited = edited && edited->is_boolean() && edited->get<bool>();
        const Json* wm = jsonread::find(s, "wm");
        if (wm && !wm->is_null())
            data.wm = *wm;
        const Json* wmEdited = jsonread::find(s, "wmEdited");
        data.wmEdited = wmEdited && wmEdited->is_boolean() && wmEdited->get<bool>();
        m.data = std::move(data);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[studio undo] unreadable snapshot:" << e.what();
        return;
    }
    if (m.frameStudio) {
        if (const Json* boxes = jsonread::find(s, "boxes"); boxes && boxes->is_array())
            m.boxes = *boxes;
        if (const Json* texts = jsonread::find(s, "texts"); texts && texts->is_array())
            m.texts = *texts;
        // Locks are cleared first, so a snapshot without them unlocks everything, whereas missing
        // boxes or texts leave the present ones.
        m.lockedTexts.clear();
        m.lockedBoxes.clear();
        if (const Json* l = jsonread::find(s, "lockedTexts"); l && l->is_array())
            for (const Json& id : *l)
                if (id.is_string())
                    m.lockedTexts.insert(QString::fromStdString(id.get<std::string>()));
        if (const Json* l = jsonread::find(s, "lockedBoxes"); l && l->is_array())
            for (const Json& i : *l)
                if (i.is_number_integer())
                    m.lockedBoxes.insert(i.get<int>());
    }
    // The selection and play position belonged to the replaced composite, whose parts and length
    // may differ.
    m.selSegment.reset();
    m.clampScrub();
}
