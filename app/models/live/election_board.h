#pragma once
// The election board of a live project: its states (each with its party rows), the
// open state and a revision counter. Stored in the scene book under "election".
//
// Copies carry the states and the open id only: every board keeps its own revision
// object, so a copy starts at 0 and assigning into a board leaves its listeners in place.

#include "app/models/live/election_revision.h"
#include "app/models/live/election_state.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ElectionBoard {
public:
    // Always holds the demo state (appended when the list lacks it).
    explicit ElectionBoard(std::vector<ElectionState> states = {});
    ElectionBoard(const ElectionBoard& other);
    ElectionBoard(ElectionBoard&& other) noexcept;
    ElectionBoard& operator=(const ElectionBoard& other);
    ElectionBoard& operator=(ElectionBoard&& other) noexcept;
    ~ElectionBoard();

    // Never fails on the board as a whole: a value that is not a map gives the demo
    // board, a state that does not read is skipped (and logged), and an "open" that is
    // not a text counts as missing. The open id falls back to the first state.
    static ElectionBoard decode(const Json& value);
    Json toJson() const;

    const ElectionState* open() const;
    const ElectionState* byId(const QString& id) const;
    ElectionState* byId(const QString& id);

    int revision() const { return rev_->value(); }
    // The counter's notifier: `changed(int)` after every bumpRev.
    ElectionRevision* rev() const { return rev_.get(); }
    void bumpRev() { rev_->bump(); }

    std::vector<ElectionState> states;
    std::optional<QString> openId;

private:
    std::unique_ptr<ElectionRevision> rev_;
};
