#pragma once
// The server room: runs the characters server for phones (its link as a QR code, the
// PIN, blocked devices, public mode) and looks after what phones sent, as a tree of
// month folders, day folders and files with delete, reveal and copy-path actions.

#include "app/screens/live_studio/phone/server_room_tree.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CharactersServer;
class QScrollArea;
class QUrl;
class QVBoxLayout;

class LiveServerRoomScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 700;
    // The navigation column of the wide layout, its margins and its items' side padding.
    static constexpr int kNavWidth = 210;
    static constexpr int kNavMargin = 10;
    static constexpr int kNavPadding = 12;

    // `server` defaults to the process's characters server.
    explicit LiveServerRoomScreen(CharactersServer* server = nullptr, QWidget* parent = nullptr);
    ~LiveServerRoomScreen() override;

    // Seams: the system folder picker, the file explorer and the public mode card (none:
    // no card).
    std::function<QCoro::Task<std::optional<QString>>(QString title)> pickFolder;
    std::function<bool(const QUrl&)> openUrl;
    std::function<QWidget*()> makePublicModeCard;

    int tab() const { return _tab; }
    void setTab(int tab);
    QString folder() const { return _folder; }
    const std::vector<ServerRoomTree::MonthNode>& months() const { return _months; }
    bool loading() const { return _loading; }
    const QSet<QString>& expanded() const { return _expanded; }
    bool wide() const { return _wide; }

    QCoro::Task<void> _reload();
    void _reveal(const QString& folder);
    QCoro::Task<void> _changePin();
    QCoro::Task<void> _newOnlineCode();
    QCoro::Task<void> _confirmDelete(QString what, QString path, ServerRoomTree::Level level);
    void toggleRow(const QString& path);
    QCoro::Task<void> _changeFolder();
    QCoro::Task<void> _defaultFolder();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> _opening();
    void _rebuild();
    void _rebuildOnlineCard();
    QWidget* _navigation();
    QWidget* _settingsTab();
    QWidget* _filesTab();
    QWidget* _folderCard();
    void _addTreeRows(QVBoxLayout* rows);
    QWidget* _row(int level, const QString& name, const QString& trailing, bool hasChildren, const QString& path,
                  const QString& icon, const QList<QWidget*>& actions);
    QWidget* _action(const QString& glyph, const QString& tip, std::function<void()> onTap);
    void _message(const QString& text, bool error);
    void _copy(const QString& text, const QString& note);
    QString _filesSubtitle() const;

    CharactersServer* _server;
    int _tab = 0;
    QString _folder;
    std::vector<ServerRoomTree::MonthNode> _months;
    bool _loading = true;
    QSet<QString> _expanded;
    bool _wide = true;
    QVBoxLayout* _page = nullptr;
    QWidget* _body = nullptr;
    QVBoxLayout* _onlineBody = nullptr;
    QScrollArea* _treeScroll = nullptr;
};
