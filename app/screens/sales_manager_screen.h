#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include "app/utils/latest_only.h"

class CardColumn;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

// The sales manager's only page, "My Customers": the customers the backend gives this
// manager, narrowed by a lens (all, call today, overdue) and a search that waits 400 ms
// after the last edit, a page at a time as the list nears its end; per customer a call
// and a follow-up.
class SalesManagerScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kSearchDelayMs = 400;
    static constexpr int kLoadAheadPx = 300;

    explicit SalesManagerScreen(QWidget* parent = nullptr);

    // The outcome words of the card ("Noted" for any other code).
    static QString outcomeLabel(const QString& code);
    // "4 Mar 2026" from an ISO 8601 text, the text unchanged when it does not parse.
    static QString shortDate(const QString& text);
    // The number dialled for a customer: the code in front unless the phone starts with
    // "+" or with the code, blanks removed; "" without a phone.
    static QString dialledNumber(const Json& customer);

    QCoro::Task<void> load(bool reset);
    void pickLens(const QString& key);
    QCoro::Task<void> call(Json customer);
    QCoro::Task<void> followUp(Json customer);
    QCoro::Task<void> confirmLogout();

    bool isLoading() const { return loading_; }
    bool isLoadingMore() const { return loadingMore_; }
    int page() const { return page_; }
    int pages() const { return pages_; }
    const Json& customers() const { return customers_; }
    QString errorText() const { return error_; }
    QString lens() const { return lens_; }
    QLineEdit* searchField() const { return search_; }
    QTimer* searchTimer() const { return timer_; }
    QString countText() const;

private:
    void redraw();
    void maybeLoadMore();
    void onSearchEdited();
    QWidget* customerCard(const Json& customer);
    void snack(const QString& text);

    QString lens_ = QStringLiteral("all");
    int page_ = 1;
    int pages_ = 1;
    qint64 total_ = 0;
    bool loading_ = true;
    bool loadingMore_ = false;
    QString error_;
    Json customers_ = Json::array();
    LatestOnly loads_;
    QLineEdit* search_ = nullptr;
    QTimer* timer_ = nullptr;
    QLabel* count_ = nullptr;
    QStackedWidget* state_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    CardColumn* list_ = nullptr;
    std::vector<QPushButton*> chips_;
};
