/*
 * Builds the lists a variable picker shows: desk variables sorted into titled groups, and election
 * fields as one group for the whole board followed by one per party row. Both builders first drop
 * what the box cannot show through `fits`, then pair each variable's name with a label and its
 * current value. `filtered` narrows either list by search text, and `preview` shortens an entry's
 * value for display. Apart from the constant desk table, nothing is kept between calls, so the
 * groups are a snapshot of the board and variables passed in.
 */
#include "app/widgets/live_variable_picker/variable_picker_groups.h"

#include "app/models/live/election_board.h"
#include "app/models/live/election_field.h"
#include "app/models/live/election_party.h"
#include "app/models/live/election_state.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {
namespace variable_picker_parts {

struct DeskGroup {
    const char* title;
    QStringList names;
};

// The order here is the order the groups appear in. A desk variable whose name is not listed ends
// up under "Yours".
const std::vector<DeskGroup>& deskGroups()
{
    static const std::vector<DeskGroup> groups = {
        {"The story", {"slug", "headline", "breaking_title", "topband", "location", "script", "counting"}},
        {"The strips", {"ticker", "scroll", "speed_news_text"}},
        {"Who is on screen", {"reporter_name", "reporter_photo", "panel_name", "phono_name", "phono_photo"}},
        {"What is playing",
         {"voiceover", "image_gallery", "video_1", "video_2", "video_3", "visual_name_1", "visual_name_2", "visual_name_3", "byte_1",
          "byte_2", "byte_3", "byte_name_1", "byte_name_2", "byte_name_3"}},
    };
    return groups;
}

// One filled value is shown as it is, while three give "3 lines" and none gives an empty string.
QString deskPreview(const LiveVariable& variable)
{
    const QStringList filled = variable.filled();
    if (filled.isEmpty())
        return QString();
    return filled.size() == 1 ? filled.front() : QStringLiteral("%1 lines").arg(filled.size());
}

// `q` must already be lower case, since only the entry's side is lowered here; `filtered` sees to
// that.
bool entryMatches(const VariablePickerEntry& e, const QString& q)
{
    return e.label.toLower().contains(q) || e.name.toLower().contains(q) || e.value.toLower().contains(q);
}

} // namespace variable_picker_parts
} // namespace

namespace vpp = variable_picker_parts;

// The two kinds of box share no type, and `audioVideo` fits neither, so such a variable is not
// offered at all.
bool VariablePickerGroups::fits(LiveVarType type, bool mediaBox)
{
    if (mediaBox)
        return type == LiveVarType::image || type == LiveVarType::video;
    return type == LiveVarType::singleLine || type == LiveVarType::multiLine;
}

// A followed id that the board does not have falls back to the open state. The result is null when
// no state is open either, and callers must allow for that.
const ElectionState* VariablePickerGroups::pickedState(const ElectionBoard& board, const std::optional<QString>& followed)
{
    if (followed)
        if (const ElectionState* state = board.byId(*followed))
            return state;
    return board.openId ? board.byId(*board.openId) : nullptr;
}

std::optional<QString> VariablePickerGroups::stateOfBinding(const ElectionBoard& board, const std::optional<QString>& current)
{
    if (!current || !LiveVariables::isElection(*current))
        return std::nullopt;
    for (const ElectionState& state : board.states) {
        // A state with an empty id has the bare "el_" prefix, so it takes every binding.
        if (current->startsWith(QStringLiteral("el_") + ElectionField::_statePart(state.id)))
            return state.id;
    }
    return std::nullopt;
}

std::vector<ElectionParty> VariablePickerGroups::partiesOf(const ElectionState* state)
{
    return state ? state->ordered() : std::vector<ElectionParty>();
}

// At least `kMinPartyRows` rows are offered, even with no state, so a box can be bound to a row
// before a party fills it.
int VariablePickerGroups::rowCount(const ElectionState* state)
{
    return std::max(kMinPartyRows, int(partiesOf(state).size()));
}

// The result points into `table`, so the table must outlive it.
std::vector<const ElectionField*> VariablePickerGroups::fittingFields(const std::vector<ElectionField>& table, bool mediaBox)
{
    std::vector<const ElectionField*> out;
    for (const ElectionField& f : table)
        if (fits(f.type, mediaBox))
            out.push_back(&f);
    return out;
}

std::vector<VariablePickerGroup> VariablePickerGroups::characterGroups(const LiveVariables& variables, bool mediaBox)
{
    const auto& table = vpp::deskGroups();
    // The extra last slot, at index `table.size()`, is for names that no desk group lists.
    std::vector<VariablePickerGroup> groups(table.size() + 1);
    for (std::size_t i = 0; i < table.size(); ++i)
        groups[i].title = QString::fromLatin1(table[i].title);
    groups.back().title = QStringLiteral("Yours");
    for (const LiveVariable& v : variables.desk()) {
        if (!fits(v.type, mediaBox))
            continue;
        std::size_t at = table.size();
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].names.contains(v.name)) {
                at = i;
                break;
            }
        }
        groups[at].entries.push_back({v.name, pretty(v.name), v.type, vpp::deskPreview(v)});
    }
    // Empty groups go only after the filling, because `at` relies on each group keeping its table
    // position.
    std::erase_if(groups, [](const VariablePickerGroup& g) { return g.entries.empty(); });
    return groups;
}

// Variable names are built from `followed`, while the values come from the state `pickedState`
// finds. With nothing followed, the names carry no state id but the previews still show the open
// state.
std::vector<VariablePickerGroup> VariablePickerGroups::electionGroups(const ElectionBoard& board,
                                                                      const std::optional<QString>& followed, bool mediaBox)
{
    const ElectionState* state = pickedState(board, followed);
    const std::vector<ElectionParty> parties = partiesOf(state);
    std::vector<VariablePickerGroup> groups;
    VariablePickerGroup whole;
    whole.title = state && !state->name.trimmed().isEmpty() ? state->name.trimmed() : QStringLiteral("The board");
    for (const ElectionField* f : fittingFields(electionBoardFields(), mediaBox))
        whole.entries.push_back({electionBoardVar(followed, QString::fromLatin1(f->key)), QString::fromLatin1(f->label), f->type,
                                 electionBoardValue(state, QString::fromLatin1(f->key))});
    if (!whole.entries.empty())
        groups.push_back(std::move(whole));
    const auto partyFields = fittingFields(electionPartyFields(), mediaBox);
    const int rows = rowCount(state);
    for (int i = 1; i <= rows; ++i) {
        // Rows count from 1 and parties from 0, so row 1 reads `parties[0]`. With two parties, row
        // 3 gets a null party and is titled "empty", yet its variables are still listed.
        const ElectionParty* party = i <= int(parties.size()) ? &parties[std::size_t(i - 1)] : nullptr;
        const QString band = party ? party->band() : QString();
        VariablePickerGroup row;
        row.title = QStringLiteral("Row %1").arg(i);
        row.subtitle = band.isEmpty() ? QStringLiteral("empty") : QStringLiteral("now ") + band;
        for (const ElectionField* f : partyFields)
            row.entries.push_back({electionPartyVar(followed, i, QString::fromLatin1(f->key)), QString::fromLatin1(f->label), f->type,
                                   electionPartyValue(party, QString::fromLatin1(f->key))});
        if (!row.entries.empty())
            groups.push_back(std::move(row));
    }
    return groups;
}

// Only label, name and value are searched, not group titles. A blank search returns the groups
// unchanged.
std::vector<VariablePickerGroup> VariablePickerGroups::filtered(std::vector<VariablePickerGroup> groups, const QString& search)
{
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return groups;
    for (VariablePickerGroup& g : groups)
        std::erase_if(g.entries, [&q](const VariablePickerEntry& e) { return !vpp::entryMatches(e, q); });
    std::erase_if(groups, [](const VariablePickerGroup& g) { return g.entries.empty(); });
    return groups;
}

// "breaking_title" becomes "Breaking title". A name that is empty or only underscores has no parts
// and is returned as it is; skipping empty parts also ensures the first part has a letter to
// raise.
QString VariablePickerGroups::pretty(const QString& name)
{
    QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return name;
    parts.front()[0] = parts.front()[0].toUpper();
    return parts.join(QLatin1Char(' '));
}

QString VariablePickerGroups::shortValue(const QString& value)
{
    // With no slash of either kind both searches give -1, so `cut + 1` is 0 and the whole value is
    // kept.
    const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('/')), value.lastIndexOf(QLatin1Char('\\')));
    const QString tail = value.mid(cut + 1).trimmed();
    return tail.size() > kPreviewChars ? tail.left(kPreviewChars - 2) + QStringLiteral("…") : tail;
}

// Only media values are cut down to the file name; text may contain slashes of its own, so it is
// just trimmed and shortened.
QString VariablePickerGroups::preview(const VariablePickerEntry& e)
{
    if (e.type == LiveVarType::image || e.type == LiveVarType::video || e.type == LiveVarType::audioVideo)
        return shortValue(e.value);
    const QString whole = e.value.trimmed();
    return whole.size() > kPreviewChars ? whole.left(kPreviewChars - 2) + QStringLiteral("…") : whole;
}

QString VariablePickerGroups::nothingText(const QString& search)
{
    const QString typed = search.trimmed();
    return typed.isEmpty() ? QStringLiteral("Nothing here this box can show.") : QStringLiteral("No match for \"%1\".").arg(typed);
}
