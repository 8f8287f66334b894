#pragma once
// What the election panel checks in the open state before it saves: problems (shown in
// red; the user may still save anyway) and notes (for information). Pure.

#include <QStringList>

struct ElectionState;

struct ElectionCheck {
    static constexpr int kShownProblems = 8;
    static constexpr int kShownNotes = 6;

    QStringList problems;
    QStringList notes;

    static ElectionCheck of(const ElectionState& state);
    bool clean() const { return problems.isEmpty() && notes.isEmpty(); }
    // The lines the check dialog shows: the first 8 problems and the first 6 notes.
    QStringList shownProblems() const { return problems.mid(0, kShownProblems); }
    QStringList shownNotes() const { return notes.mid(0, kShownNotes); }
};
