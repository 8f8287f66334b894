#pragma once

#include "app/utils/latest_only.h"
#include "app/utils/serial_saver.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class EditionScope;
class ListState;
class QDialog;
class QLabel;
class QScrollArea;
class ReorderList;

// What tells the tutorial videos list from the useful apps list: the calls, the texts
// and the shape of a row.
struct OrderedListKind {
    bool apps = false;
    QString logTag;
    QString chooserCaption;
    QString infoForReseller;
    QString infoForOthers;
    QString emptyIcon;
    QString emptyText;
    QString emptyHint;
    QString addLabel;
    QString listPath;   // "<area>/list_admin"
    QString listKey;    // the reply's list
    QString reorderPath;
    QString deletePath;
    QString deleteTitle;
    QString nameKey;    // the key quoted in the delete question
    QString deletedText;

    static const OrderedListKind& tutorialVideos();
    static const OrderedListKind& usefulApps();
};

// One edition's ordered list: rows dragged into order by their handle (each new order
// saved one save at a time), added and edited in a dialog, deleted after a question.
// A reseller works on its own edition with no chooser.
class AdminOrderedListScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    AdminOrderedListScreen(const OrderedListKind& kind, QWidget* parent = nullptr);
    ~AdminOrderedListScreen() override;

    // An app's "status" read as ids are: 0 or "0" is hidden; absent is shown.
    static bool isHidden(const Json& app);

    QCoro::Task<void> start();
    QCoro::Task<void> loadItems();
    // Drop of the row at `from` before position `to` (counted before it is taken out).
    void onReorder(int from, int to);
    QCoro::Task<void> deleteItem(Json item);
    QDialog* openEditor(std::optional<Json> existing = std::nullopt);

    const OrderedListKind& kind() const { return kind_; }
    const std::vector<Json>& items() const { return items_; }
    bool loading() const { return loading_; }
    EditionScope* scope() const { return scope_; }
    ListState* listState() const { return state_; }
    ReorderList* reorderList() const { return rows_; }
    QDialog* editDialog() const;
    bool savingOrder() const { return saver_.running(); }
    QString infoText() const;

private:
    void render();
    QWidget* makeRow(const Json& item);
    // `redraw` is false when the rows were already moved by the drag itself.
    void moveItems(int from, int to, bool redraw);
    QCoro::Task<void> saveOrder(QString key, Json ids);

    const OrderedListKind& kind_;
    LatestOnly latest_;
    SerialSaver saver_;
    bool loading_ = true;
    bool loaded_ = false;
    QString itemsKey_;
    std::vector<Json> items_;
    EditionScope* scope_ = nullptr;
    QLabel* info_ = nullptr;
    ListState* state_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ReorderList* rows_ = nullptr;
    QPointer<QDialog> dialog_;
};

class AdminTutorialVideosScreen : public AdminOrderedListScreen {
    Q_OBJECT
public:
    explicit AdminTutorialVideosScreen(QWidget* parent = nullptr);
};

class AdminUsefulAppsScreen : public AdminOrderedListScreen {
    Q_OBJECT
public:
    explicit AdminUsefulAppsScreen(QWidget* parent = nullptr);
};
