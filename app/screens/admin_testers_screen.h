#pragma once

#include "app/utils/latest_only.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <vector>

class ListState;
class QPushButton;
class QScrollArea;
class TesterAddDialog;

// The accounts that may open draft templates in the app, so a template can be tried on
// a real account before customers see it: listed, removed after a question, and added
// through a search and a second question.
class AdminTestersScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit AdminTestersScreen(QWidget* parent = nullptr);
    ~AdminTestersScreen() override;

    QCoro::Task<void> load();
    QCoro::Task<void> removeTester(Json row);
    TesterAddDialog* openAddDialog();
    // The lookup by user number first, then the general search without repeats.
    QCoro::Task<std::vector<Json>> searchUsers(QString text);
    // Asks, then adds; true when the backend took the account. Dropped, with nothing
    // sent, when the screen or `dialog` is gone before the question is answered.
    QCoro::Task<bool> addTester(qint64 userId, QPointer<QWidget> dialog);

    const std::vector<Json>& testers() const { return testers_; }
    bool loading() const { return loading_; }
    ListState* listState() const { return state_; }
    QWidget* listContent() const;
    QPushButton* addButton() const { return add_; }
    TesterAddDialog* addDialog() const;

    void snack(const QString& text, bool success);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* testerCard(const Json& row, QWidget* parent);

    LatestOnly loads_;
    std::vector<Json> testers_;
    bool loading_ = true;
    bool loaded_ = false;
    ListState* state_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPushButton* add_ = nullptr;
    QPointer<TesterAddDialog> dialog_;
};
