/*
 * Holds the election states and the id of the open one, and converts them to and from JSON.
 * Building from a list runs ElectionDemo::ensureIn on it, and decode goes through that constructor
 * before it settles the open id. Each board owns its own ElectionRevision, which copies, moves and
 * toJson leave out.
 */
#include "app/models/live/election_board.h"

#include "app/models/live/election_demo.h"
#include "app/utils/app_logger.h"

ElectionBoard::ElectionBoard(std::vector<ElectionState> states_)
    : states(std::move(states_))
    , rev_(std::make_unique<ElectionRevision>())
{
    ElectionDemo::ensureIn(states);
}

// Copies the data but starts a separate revision object; ensureIn is not run again.
ElectionBoard::ElectionBoard(const ElectionBoard& other)
    : states(other.states)
    , openId(other.openId)
    , rev_(std::make_unique<ElectionRevision>())
{
}

// Makes a new revision object instead of taking the other's, so the moved-from board still has
// one.
ElectionBoard::ElectionBoard(ElectionBoard&& other) noexcept
    : states(std::move(other.states))
    , openId(std::move(other.openId))
    , rev_(std::make_unique<ElectionRevision>())
{
}

// rev_ is left alone here and in the move assignment: the target keeps its own revision object
// while its contents are replaced.
ElectionBoard& ElectionBoard::operator=(const ElectionBoard& other)
{
    if (this != &other) {
        states = other.states;
        openId = other.openId;
    }
    return *this;
}

ElectionBoard& ElectionBoard::operator=(ElectionBoard&& other) noexcept
{
    states = std::move(other.states);
    openId = std::move(other.openId);
    return *this;
}

ElectionBoard::~ElectionBoard() = default;

ElectionBoard ElectionBoard::decode(const Json& value)
{
    std::vector<ElectionState> read;
    std::optional<QString> open;
    if (value.is_object()) {
        const Json* list = jsonread::find(value, "states");
        if (list && !list->is_array())
            AppLogger::warn(QStringLiteral("Election"), QStringLiteral("board states are not a list; the demo board is used"));
        else if (list) {
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (!(*list)[i].is_object())
                    continue;
                // The try sits inside the loop, so a state that does not read is logged and the
                // following ones are still tried.
                try {
                    read.push_back(ElectionState::fromJson((*list)[i]));
                } catch (const JsonReadError& e) {
                    AppLogger::warn(QStringLiteral("Election"),
                                    QStringLiteral("state %1 skipped: %2").arg(i).arg(QString::fromUtf8(e.what())));
                }
            }
        }
        // Earlier builds wrote the open id as "openId".
        const Json* openValue = jsonread::find(value, "open");
        // The older key is consulted only when "open" is absent or null; an "open" of another kind
        // is ignored without trying "openId".
        if (!openValue)
            openValue = jsonread::find(value, "openId");
        if (openValue && openValue->is_string())
            open = jsonread::qs(openValue->get<std::string>());
    }
    ElectionBoard board(std::move(read));
    // Looks in board.states, not in the list just read, because the constructor has passed it
    // through ensureIn. An unknown id falls back to the first state.
    if (open && board.byId(*open))
        board.openId = open;
    else if (!board.states.empty())
        board.openId = board.states.front().id;
    return board;
}

Json ElectionBoard::toJson() const
{
    Json list = Json::array();
    for (const ElectionState& s : states)
        list.push_back(s.toJson());
    Json m = Json::object();
    if (openId)
        m["open"] = openId->toStdString();
    m["states"] = std::move(list);
    return m;
}

// Gives nullptr both when no id is set and when the id matches no state, so callers must check.
const ElectionState* ElectionBoard::open() const
{
    return openId ? byId(*openId) : nullptr;
}

const ElectionState* ElectionBoard::byId(const QString& id) const
{
    for (const ElectionState& s : states)
        if (s.id == id)
            return &s;
    return nullptr;
}

// The pointer allows editing in place but refers into states, so it may dangle once that vector
// changes size.
ElectionState* ElectionBoard::byId(const QString& id)
{
    for (ElectionState& s : states)
        if (s.id == id)
            return &s;
    return nullptr;
}
