/*
 * Declares an admin page that shows export logs a page at a time, with text search, a result
 * filter, multi-selection for deletion and a clean-up action. The operations returning QCoro::Task
 * are coroutines, so the screen's fields can change between the moment a caller starts one and the
 * moment it ends. Paging, filter and selection state sit together in the private fields, and the
 * public accessors only read them.
 */
#pragma once

#include "app/utils/latest_only.h"

#include "app/utils/id_selection.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

// Forward declarations are enough because only pointers are held here; code that calls into a
// returned widget must include that widget's own header.
class ListState;
class PagerBar;
class QPushButton;
class QScrollArea;
class SearchAndCleanBar;
class SelectModeBar;

// The export runs the applications reported (debug reports among them), page by page
// with the backend's search and a result filter; a card opens the run's whole log.
class AdminExportLogsScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Opens the detail screen of one log; a test records the id instead.
    using Opener = std::function<void(QWidget* from, int logId)>;
    static void setOpenerForTesting(Opener opener);

    explicit AdminExportLogsScreen(QWidget* parent = nullptr);

    static QString formatResult(const Json& result);
    static QColor resultColor(const Json& result);
    static QString durationText(const Json& seconds);
    static QString pathFor(int page, const QString& search, const QString& filter);

    // Pages count from 1, in line with the initial page_ and pages_.
    QCoro::Task<void> load(int page = 1);
    QCoro::Task<void> search();
    // The filter is taken by value so that the coroutine frame owns a copy; a reference could
    // dangle once the task suspends.
    QCoro::Task<void> setFilter(QString filter);
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> cleanOlderThan7Days();
    void viewLog(int id);
    void toggle(qint64 id);
    void startSelecting(qint64 id);
    void selectAllOrNone();
    void cancelSelecting();

    // Refers to the member itself: copy what must outlive a reload or a co_await.
    const std::vector<Json>& logs() const { return logs_; }
    const std::vector<qint64>& selected() const { return selection_.ids(); }
    bool selectMode() const { return selection_.active(); }
    bool loading() const { return loading_; }
    int page() const { return page_; }
    QString filter() const { return filter_; }
    ListState* listState() const { return state_; }
    PagerBar* pager() const { return pager_; }
    SearchAndCleanBar* searchBar() const { return searchBar_; }
    SelectModeBar* selectBar() const { return selectBar_; }
    QPushButton* chip(const QString& filter) const;
    QWidget* listContent() const;

private:
    void render();
    std::vector<qint64> loadedIds() const;
    void fillList();
    void snack(const QString& text, bool error);

    LatestOnly latest_;
    bool loading_ = false;
    bool loaded_ = false;
    bool deleting_ = false;
    bool cleaning_ = false;
    int page_ = 1;
    int pages_ = 1;
    QString search_;
    QString filter_ = QStringLiteral("all");
    std::vector<Json> logs_;
    IdSelection selection_;

    SearchAndCleanBar* searchBar_ = nullptr;
    std::vector<QPushButton*> chips_;
    SelectModeBar* selectBar_ = nullptr;
    ListState* state_ = nullptr;
    QScrollArea* list_ = nullptr;
    PagerBar* pager_ = nullptr;
};
