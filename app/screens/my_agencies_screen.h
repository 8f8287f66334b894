#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

class CardColumn;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// A distributor's own agencies: searched here on the loaded list (name and login ID),
// each opening its detail page, and "Add Agency" creating one. A failed load keeps the
// cards that were shown.
class MyAgenciesScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit MyAgenciesScreen(QWidget* parent = nullptr);

    // Whether a record's name or login ID holds the query (trimmed, any case); a blank
    // query matches every record.
    static bool matches(const Json& record, const QString& query);
    // The records of `list` that match, in list order.
    static Json filtered(const Json& list, const QString& query);
    // A search field with a search icon in front and a clear button while it holds text.
    static QLineEdit* searchBox(const QString& hint, const QString& name, QWidget* parent);

    QCoro::Task<void> load();
    QCoro::Task<void> openCreate();
    QCoro::Task<void> openDetail(qint64 id);

    bool isLoading() const { return loading_; }
    const Json& agencies() const { return agencies_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* addButton() const { return add_; }
    QWidget* cardOf(qint64 id) const;
    // The line shown in place of the cards ("" while cards show).
    QString emptyLine() const;

private:
    void snack(const QString& text, bool error);
    void redraw();
    QWidget* agencyCard(const Json& agency);

    Json agencies_ = Json::array();
    bool loading_ = true;
    QStackedWidget* state_ = nullptr;
    QLineEdit* search_ = nullptr;
    CardColumn* cards_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* add_ = nullptr;
};
