#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// The cards marked in a list's select mode, in the order they were marked (the order
// a delete sends them in). Ids of other pages stay marked while pages change.
class IdSelection {
public:
    bool active() const { return active_; }
    const std::vector<qint64>& ids() const { return ids_; }
    int count() const { return int(ids_.size()); }
    bool contains(qint64 id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
    // Every id of `shown` is marked (and something is shown).
    bool covers(const std::vector<qint64>& shown) const { return !shown.empty() && ids_.size() == shown.size(); }

    // A tap in select mode: unmarks or marks; the last unmarked card ends select mode.
    void toggle(qint64 id)
    {
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        if (it != ids_.end())
            ids_.erase(it);
        else
            ids_.push_back(id);
        if (ids_.empty())
            active_ = false;
    }
    // A long press: select mode on, the card marked (a marked card stays marked).
    void start(qint64 id)
    {
        active_ = true;
        if (!contains(id))
            ids_.push_back(id);
    }
    // "Select All" or, when all of `shown` is marked already, "Deselect All".
    void allOrNone(const std::vector<qint64>& shown)
    {
        if (covers(shown)) {
            ids_.clear();
            return;
        }
        for (qint64 id : shown)
            if (!contains(id))
                ids_.push_back(id);
    }
    void clear()
    {
        active_ = false;
        ids_.clear();
    }

private:
    bool active_ = false;
    std::vector<qint64> ids_;
};
