#pragma once
// What the studio hands the data desk and its panels: everything they edit belongs to
// the studio, and every change goes back through these.

#include "app/models/live/live_variable.h"

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class ElectionBoard;
class QWidget;

struct DataDeskHooks {
    // Saves the scene book.
    std::function<void()> onSave;
    // Pushes one variable's values to every bound box and text, then saves.
    std::function<void(const LiveVariable&)> onPushVariable;
    // How many boxes and texts show the variable of that name.
    std::function<int(const QString&)> boundBoxCount;
    // The studio's picker for picture and video values; nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(LiveVarType)> pickValue;
    // Called after the election panel saved the board.
    std::function<void()> onElectionSaved;

    // The desk's Bulletins and Election pages, built by whoever owns the bulletins and the
    // board; without them the desk takes its default makers.
    std::function<QWidget*()> bulletinPage;
    std::function<QWidget*(ElectionBoard& board, std::function<void(bool)> setUnsaved)> electionPage;
};
