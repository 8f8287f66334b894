#pragma once
// The Election page of the data desk. It edits a private working copy of the studio's
// election board and copies it back only on save, after a check of the open state; a
// board changed elsewhere (a phone's state) reloads a clean panel at once and shows a
// bar on one with unsaved edits.

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct ElectionCheck;

class ElectionPanel : public QWidget {
    Q_OBJECT
public:
    using Pick = std::function<QCoro::Task<std::optional<QString>>(LiveVarType)>;

    static constexpr int kCompactBelow = 620;
    static constexpr int kGridMinWidth = 760;

    // `board` must outlive the panel; `unsaved` hears every change of the unsaved flag.
    ElectionPanel(ElectionBoard& board, std::function<void()> onSaved, Pick onPick, std::function<void(bool)> unsaved,
                  QWidget* parent = nullptr);
    ~ElectionPanel() override;

    const ElectionBoard& work() const { return _work; }
    bool dirty() const { return _dirty; }
    bool remoteNewer() const { return _remoteNewer; }
    bool compact() const { return compact_; }
    // The working copy's open state, or null.
    ElectionState* _open();

    // ---- Steps (public for the desk and tests) ----
    void _switchState(const QString& stateId);
    QCoro::Task<void> _newState();
    QCoro::Task<void> _renameState();
    QCoro::Task<void> _deleteState();
    void _addParty();
    void _removeParty(const QString& partyId);
    void _setAutoSort(bool on);
    // Manual order only: moves the row at `from` to the drop index, which counts the
    // row's old place.
    void _reorder(int from, int dropIndex);
    void _clearLogo(const QString& partyId);
    QCoro::Task<void> _save();
    QCoro::Task<void> _discard();
    void _takeRemoteBoard();
    QCoro::Task<bool> _showCheck(const ElectionCheck& check);

    // The colour a new party gets: the palette, one step per party already on the state.
    static QString nextColour(int partiesBefore);
    // The cell editor of a party's field ("name", "short", "won", "lead", "change").
    QLineEdit* cell(const QString& partyId, const QString& field) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _markDirty();
    void _touch();
    void _loadState();
    void _disposeCells();
    void _commit();
    void _boardChangedElsewhere();
    void _resortWhenIdle();
    void applyLook();
    void rebuild();
    void buildStateBar();
    void buildGrid();
    void buildFooter();
    QWidget* partyRow(ElectionParty& party, int shownIndex, std::int64_t seats);
    QLineEdit* cellEditor(const QString& partyId, const QString& field, const QString& text);
    void cellEdited(const QString& partyId, const QString& field, const QString& text);
    QCoro::Task<void> pickLogo(QString partyId);
    QCoro::Task<void> askRemoveParty(QString partyId);
    QCoro::Task<void> pickColour(QString partyId);

    ElectionBoard& board_;
    std::function<void()> onSaved_;
    Pick onPick_;
    std::function<void(bool)> unsaved_;

    ElectionBoard _work;
    bool _dirty = false;
    bool _remoteNewer = false;
    QHash<QString, QLineEdit*> _ctrls;
    QStringList _order;
    QLineEdit* _seatsCtrl = nullptr;
    bool compact_ = false;
    bool rebuilding_ = false;
    QMetaObject::Connection revConnection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QVBoxLayout* column_ = nullptr;
    QWidget* stateBar_ = nullptr;
    QWidget* main_ = nullptr;
    QWidget* remoteBar_ = nullptr;
    QWidget* footer_ = nullptr;
    QScrollArea* gridScroll_ = nullptr;
    bool lookDark_ = false;
};
