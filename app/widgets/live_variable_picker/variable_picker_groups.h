#pragma once
// What the variable picker lists, without widgets: the desk variables in their groups,
// the election board's fields of the followed state and of each party row, the names
// they bind as, the search over them and the short previews of their values.

#include <QString>

#include <optional>
#include <vector>

#include "app/models/live/live_variable.h"

class ElectionBoard;
struct ElectionField;
struct ElectionParty;
struct ElectionState;

struct VariablePickerEntry {
    QString name;  // what a tap binds
    QString label;
    LiveVarType type = LiveVarType::singleLine;
    QString value; // a preview of what it holds now
};

struct VariablePickerGroup {
    QString title;
    std::optional<QString> subtitle;
    std::vector<VariablePickerEntry> entries;
};

class VariablePickerGroups {
public:
    // Party rows shown even when the state has fewer parties.
    static constexpr int kMinPartyRows = 6;
    static constexpr int kPreviewChars = 44;

    // A text box shows one- and many-line texts; a picture/video box images and videos.
    static bool fits(LiveVarType type, bool mediaBox);
    // The followed state when the board has it, else the open state (none without one).
    static const ElectionState* pickedState(const ElectionBoard& board, const std::optional<QString>& followed);
    // The state a binding follows: the first whose "el_<part>" begins it; none for the
    // open state or a name that is not an election one.
    static std::optional<QString> stateOfBinding(const ElectionBoard& board, const std::optional<QString>& current);
    // The picked state's parties in shown order (none without a state).
    static std::vector<ElectionParty> partiesOf(const ElectionState* state);
    // The rows to show: the party count, at least kMinPartyRows.
    static int rowCount(const ElectionState* state);
    static std::vector<const ElectionField*> fittingFields(const std::vector<ElectionField>& table, bool mediaBox);

    static std::vector<VariablePickerGroup> characterGroups(const LiveVariables& variables, bool mediaBox);
    static std::vector<VariablePickerGroup> electionGroups(const ElectionBoard& board, const std::optional<QString>& followed,
                                                           bool mediaBox);
    // The entries whose label, name or value hold the trimmed search (any case); groups
    // left empty are dropped. A blank search keeps everything.
    static std::vector<VariablePickerGroup> filtered(std::vector<VariablePickerGroup> groups, const QString& search);

    // breaking_title → "Breaking title", video_1 → "Video 1".
    static QString pretty(const QString& name);
    // The part after the last "/" or "\", trimmed; cut to 42 characters and "…" past 44.
    static QString shortValue(const QString& value);
    // A row's preview line: a picture's or clip's file name, other values whole ("90/403"
    // is a count, not a path), both cut as shortValue cuts.
    static QString preview(const VariablePickerEntry& entry);
    // "No match for "<text>"." for a search, else "Nothing here this box can show.".
    static QString nothingText(const QString& search);
};
