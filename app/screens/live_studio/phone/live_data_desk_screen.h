#pragma once
// The data desk: the page where the operator edits, on air, the data scenes show — the
// live project's variables and the election board. Its header tells whether the phone
// page (the characters server) runs, with its PIN, and leads to the server room. The
// desk owns nothing it edits: changes go back through the studio's hooks.

#include "app/models/live/election_board.h"
#include "app/screens/live_studio/phone/data_desk_hooks.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>

class CharactersPanel;
class CharactersServer;
class LiveServerRoomScreen;
class QHBoxLayout;
class QStackedWidget;

class LiveDataDeskScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideHeaderFrom = 560;
    static constexpr int kCharactersTab = 0;
    static constexpr int kBulletinsTab = 1;
    static constexpr int kElectionTab = 2;

    // Builds the bulletin page; none: the desk shows no Bulletins tab.
    using BulletinPanelMaker = std::function<QWidget*()>;
    static BulletinPanelMaker& bulletinPanelMaker();

    // Builds the election panel for the board; it reports through `setUnsaved` whether
    // its working copy differs from the saved board. None: the tab shows a placeholder.
    using ElectionPanelMaker = std::function<QWidget*(ElectionBoard& board, std::function<void(bool)> setUnsaved)>;

    LiveDataDeskScreen(LiveVariables& variables, ElectionBoard& election, DataDeskHooks hooks, int initialTab = kCharactersTab,
                       CharactersServer* server = nullptr, QWidget* parent = nullptr);
    ~LiveDataDeskScreen() override;

    // Seams: the election panel and the server room page the header's button opens.
    static ElectionPanelMaker& electionPanelMaker();
    std::function<LiveServerRoomScreen*()> makeServerRoom;

    int tab() const { return _tab; }
    void setTab(int tab);
    bool electionUnsaved() const { return _unsaved; }
    void setElectionUnsaved(bool unsaved);
    bool wideHeader() const { return _wideHeader; }
    CharactersPanel* charactersPanel() const { return _characters; }

    QCoro::Task<bool> _canLeave();
    QCoro::Task<void> _leave();
    QCoro::Task<void> _openServerRoom();

public slots:
    // The election board changed (saved on the desk, or a state from a phone).
    void boardChanged();

signals:
    void electionUnsavedChanged(bool unsaved);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _rebuildHeader();
    void _rebuildRemoteLine();
    void _rebuildTabs();

    LiveVariables& _variables;
    ElectionBoard& _election;
    DataDeskHooks _hooks;
    CharactersServer* _server;
    int _tab = kCharactersTab;
    bool _unsaved = false;
    bool _hasBulletins = false;
    bool _wideHeader = true;
    QWidget* _header = nullptr;
    QHBoxLayout* _remote = nullptr;
    QWidget* _tabs = nullptr;
    QStackedWidget* _stack = nullptr;
    CharactersPanel* _characters = nullptr;
};
