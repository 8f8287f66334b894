#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include "app/utils/latest_only.h"

class CardColumn;
class QStackedWidget;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The administrator's edition records (the panel's "Resellers" tab): a search on Enter
// over the first page, one card per record with its key, package and app id in a
// fixed-width font, and per card a menu to edit, switch on or off, or delete. The
// MASTER record (any letter case) offers "Edit" only.
class AdminResellersScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit AdminResellersScreen(QWidget* parent = nullptr);

    static bool isMaster(const Json& record);
    static bool isActive(const Json& record);
    // The menu entries a record offers, in order.
    static QStringList menuEntries(const Json& record);

    QCoro::Task<void> load();
    QCoro::Task<void> openEditSheet(Json record);
    QCoro::Task<void> openAddSheet();
    QCoro::Task<void> toggleStatus(Json record);
    QCoro::Task<void> confirmDelete(Json record);

    bool isLoading() const { return loading_; }
    const Json& resellers() const { return resellers_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* cardOf(qint64 id) const;

private:
    void snack(const QString& text, bool error);
    void redraw();
    QWidget* resellerCard(const Json& record);
    void openMenu(const Json& record, QWidget* anchor);
    // The record editor for `record` (null: a new record); true after a save.
    QCoro::Task<bool> openEditor(Json record);

    Json resellers_ = Json::array();
    bool loading_ = true;
    QString query_;
    LatestOnly loads_;
    QLineEdit* search_ = nullptr;
    QStackedWidget* state_ = nullptr;
    CardColumn* cards_ = nullptr;
};
