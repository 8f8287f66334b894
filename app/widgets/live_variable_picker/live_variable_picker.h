#pragma once
// The dialog that binds one box to one live variable: "Characters" (the desk variables
// in their groups) and "Election" (the board's fields of the followed state and its
// party rows, as a grid, or as groups while searching), a search over both, and "None"
// to unbind. A card on the window's own modal layer, so a click outside closes it.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct VariablePickerGroup;
struct VariablePickerEntry;

class LiveVariablePicker : public QWidget {
    Q_OBJECT
public:
    enum Tab { charactersTab = 0, electionTab = 1 };
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 580;

    LiveVariablePicker(ElectionBoard election, bool mediaBox, LiveVariables variables, std::optional<QString> current,
                       QWidget* parent = nullptr);

    int tab() const { return tab_; }
    void setTab(int tab);
    // The state followed: an id, or none for whichever state the board has open.
    const std::optional<QString>& followedState() const { return followed_; }
    void followState(std::optional<QString> stateId);
    void setSearch(const QString& text);
    QLineEdit* searchField() const { return search_; }
    // The state drop-down's text.
    QString stateButtonText() const;

    // Closes the dialog: a name, "" to unbind, nothing to leave the box as it is.
    std::function<void(std::optional<QString>)> onClose;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header();
    QWidget* tabs();
    QWidget* stateRow();
    QWidget* footer();
    void rebuildBody();
    void refreshChrome();
    QWidget* groupList(const std::vector<VariablePickerGroup>& groups);
    QWidget* electionGrid();
    QWidget* band(const QString& title, const std::optional<QString>& subtitle, QWidget* parent);
    QPushButton* pickButton(const QString& name, QWidget* parent);
    QPushButton* entryRow(const VariablePickerEntry& entry, QWidget* parent);
    void choose(std::optional<QString> name);

    ElectionBoard election_;
    bool mediaBox_ = false;
    LiveVariables variables_;
    std::optional<QString> current_;
    int tab_ = charactersTab;
    std::optional<QString> followed_;
    std::vector<QPushButton*> tabButtons_;
    QWidget* stateRow_ = nullptr;
    QToolButton* stateButton_ = nullptr;
    QLineEdit* search_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    QWidget* body_ = nullptr;
};

// Opens the picker after the current turn of the event loop; nothing when `context`
// is gone by then. Answers the chosen name, "" for "None", or nothing for "Cancel",
// the close button, Escape or a click outside.
QCoro::Task<std::optional<QString>> showLiveVariablePicker(QWidget* context, const ElectionBoard& election, bool mediaBox,
                                                           const LiveVariables& variables,
                                                           std::optional<QString> current = std::nullopt);
