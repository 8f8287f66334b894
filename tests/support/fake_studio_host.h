#pragma once
// A stand-in for the live studio that the data panels are given: it owns the election
// board, the bulletins and the ads settings, records every callback the panels make,
// answers the value picker from a script and publishes the election variables the way
// the studio does after a save.

#include "app/models/live/bulletins.h"
#include "app/models/live/election_board.h"
#include "app/models/live/election_field.h"
#include "app/models/live/live_ads_config.h"
#include "app/models/live/live_variable.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace testsupport {

class FakeStudioHost {
public:
    ElectionBoard board = ElectionBoard::decode(nullptr);
    Bulletins bulletins;
    LiveAdsConfig ads;
    LiveVariables variables = LiveVariables::fresh();

    int saved = 0;          // onSaved: the election panel saved
    int changed = 0;        // onChanged: bulletins or ads changed
    int sceneChanged = 0;   // onSceneChanged
    QList<std::pair<int, int>> previews;   // onPreview: ad place, length in ms
    QList<LiveVarType> picks;              // kinds the picker was asked for
    std::deque<std::optional<QString>> pickAnswers;   // answers in order; none when empty

    // The studio's after-save of the election panel: variables, then the scene book.
    std::function<void()> onSaved()
    {
        return [this] {
            electionWriteVariables(board, variables);
            ++saved;
        };
    }
    std::function<void()> onChanged()
    {
        return [this] { ++changed; };
    }
    std::function<void()> onSceneChanged()
    {
        return [this] { ++sceneChanged; };
    }
    std::function<void(int, int)> onPreview()
    {
        return [this](int place, int ms) { previews.append({place, ms}); };
    }
    std::function<QCoro::Task<std::optional<QString>>(LiveVarType)> onPick()
    {
        return [this](LiveVarType type) -> QCoro::Task<std::optional<QString>> {
            picks.append(type);
            std::optional<QString> answer;
            if (!pickAnswers.empty()) {
                answer = pickAnswers.front();
                pickAnswers.pop_front();
            }
            co_return answer;
        };
    }

    // A state sent by a phone, as the studio takes it: replaced or appended, opened when
    // none is open, published and saved, then the revision raised.
    void applyRemoteState(const ElectionState& state)
    {
        if (ElectionState* same = board.byId(state.id))
            *same = state;
        else
            board.states.push_back(state);
        if (!board.openId)
            board.openId = state.id;
        onSaved()();
        board.bumpRev();
    }
};

} // namespace testsupport
