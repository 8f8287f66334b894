#pragma once
// The studio's data desk: three pages in one stack, the characters page, the bulletins
// and the election board, with a tab row. Pages keep their state while the user
// switches; leaving with unsaved election changes asks first.

#include "app/models/live/bulletins.h"
#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BulletinPanel;
class ElectionPanel;
class QPushButton;
class QStackedWidget;

class LiveDataDeskScreen : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<QCoro::Task<std::optional<QString>>(LiveVarType)>;
    struct Studio {
        Bulletins& bulletins;
        ElectionBoard& board;
        std::function<void()> saveScenes;
        std::function<void()> onElectionSaved;
        Pick pickVariableValue;
        // The characters page; an empty slot when the desk has none.
        QWidget* characters = nullptr;
    };

    explicit LiveDataDeskScreen(Studio studio, QWidget* parent = nullptr);
    ~LiveDataDeskScreen() override;

    void showPage(int index);
    int page() const;
    QPushButton* tab(int index) const;
    bool unsaved() const { return unsaved_; }
    BulletinPanel* bulletinPanel() const { return bulletins_; }
    ElectionPanel* electionPanel() const { return election_; }
    // True when the desk may close: no unsaved election changes, or "Leave" chosen.
    QCoro::Task<bool> mayLeave();

private:
    QStackedWidget* pages_ = nullptr;
    QList<QPushButton*> tabs_;
    BulletinPanel* bulletins_ = nullptr;
    ElectionPanel* election_ = nullptr;
    bool unsaved_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
