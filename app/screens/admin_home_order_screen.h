#pragma once

#include "app/utils/latest_only.h"
#include "app/utils/serial_saver.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <vector>

class ListState;
class QProgressBar;
class QScrollArea;
class QToolButton;
class ReorderList;

// The order of the subcategories on the users' home page, set by dragging a row by its
// handle. Each drop is saved at once, one save at a time: drops made while a save runs
// end in one more save with the order of that moment, so the order stored last is the
// one shown.
class AdminHomeOrderScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit AdminHomeOrderScreen(QWidget* parent = nullptr);

    // The ids to send, in display order: those that read as whole numbers above 0.
    static std::vector<qint64> orderedIds(const std::vector<Json>& rows);

    QCoro::Task<void> load();
    // A drop of the row at `from` before position `to` (counted before it is taken out).
    void onReorder(int from, int to);

    const std::vector<Json>& rows() const { return rows_; }
    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    ListState* listState() const { return state_; }
    ReorderList* reorderList() const { return list_; }
    QProgressBar* savingRing() const { return ring_; }

private:
    void render();
    void showSaving();
    QWidget* homeRow(const Json& row, QWidget* parent);
    void moveRow(int from, int to, bool redraw);
    QCoro::Task<void> save(std::vector<qint64> ids);

    LatestOnly loads_;
    SerialSaver saver_;
    std::vector<Json> rows_;
    bool loading_ = true;
    bool loaded_ = false;
    bool saving_ = false;
    QToolButton* refresh_ = nullptr;
    QProgressBar* ring_ = nullptr;
    ListState* state_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ReorderList* list_ = nullptr;
};
